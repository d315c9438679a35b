// A factory jig behind one pseudo-terminal: cameras of one identification take turns on the
// line, arriving and leaving at given times, with the line holding what the station sends
// while the jig is empty (as an adapter's handshake does with no camera on it), and the
// station writing each one as it comes. Every camera that came has exactly one row, with its
// result; every good camera holds the file.
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "sim/pty_camera.h"
#include "tests/support/camsim_process.h"
#include "tests/support/dsp_image.h"

namespace station_jig {

using namespace std::chrono_literals;
using std::chrono::milliseconds;

struct JigCamera {
    milliseconds gap;   // the jig empty before it comes
    milliseconds stay;  // on the jig once its copy is over
    bool held;          // what the station sent while the jig was empty reaches this camera
    bool refuses;       // refuses the verify's reads
    bool slow;          // answers each command late
};

// Gaps of 0.5-5 s and stays of 0.3-3 s, mixed; the long ones few, so 20 cameras fit a minute.
std::vector<JigCamera> Schedule() {
    const int gaps[] = {500, 700, 1200, 600, 5000, 500, 900, 3000, 550, 800};
    const int stays[] = {300, 1500, 400, 3000, 350, 600, 300, 900, 2000, 500};
    std::vector<JigCamera> cameras;
    for (int i = 0; i < 20; ++i) {
        cameras.push_back({milliseconds(gaps[i % 10]), milliseconds(stays[(i * 3) % 10]),
                           i % 3 == 0, i == 4 || i == 13, i == 7});
    }
    return cameras;
}

TEST(StationJig, EveryCameraThatComesIsWrittenOnceAndRecordedOnce) {
    QTemporaryDir dir;
    const QString image = dir.filePath("golden.dat");
    const QString log = dir.filePath("line.csv");
    {
        QFile f(image);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::fromStdString(testsupport::DspImage(0x2468)));
    }
    sim::PtyCamera jig;
    jig.SetEmpty(true, true);
    const std::vector<JigCamera> cameras = Schedule();

    QProcess station;
    station.start(testsupport::BinDir() + "/camadjust-cli",
                  {"--port", QString::fromStdString(jig.SlavePath()), "--log", log, "station",
                   image, "--verify", "--count", QString::number(cameras.size())});
    ASSERT_TRUE(station.waitForStarted(5000));

    // The jig's hands, in a thread of their own; each camera's EEPROM as it left.
    std::vector<std::vector<std::uint16_t>> left(cameras.size());
    std::atomic<bool> stop{false};
    std::thread hands([&] {
        for (std::size_t i = 0; i < cameras.size() && !stop; ++i) {
            const JigCamera& c = cameras[i];
            jig.SetEmpty(true, c.held);
            std::this_thread::sleep_for(c.gap);
            jig.PutCamera(sim::kDefaultId, [&](sim::Camera& camera) {
                if (c.refuses)
                    camera.faults().status.push_back({{0x31, 0x0C}, 0xE0, sim::kEvery});
                if (c.slow)
                    camera.faults().delay = 10ms;
            });
            jig.SetEmpty(false);
            // Its copy is over when its row is in the log.
            const auto deadline = std::chrono::steady_clock::now() + 60s;
            while (!stop && testsupport::LogRows(log).size() <= static_cast<int>(i) &&
                   std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(5ms);
            std::this_thread::sleep_for(c.stay);
            left[i] =
                jig.Access([](const sim::Camera& camera) { return camera.state().dsp_eeprom; });
        }
        jig.SetEmpty(true, false);
    });

    const bool ended =
        QTest::qWaitFor([&] { return station.state() == QProcess::NotRunning; }, 120000);
    stop = true;
    hands.join();
    const std::string err = station.readAllStandardError().toStdString();
    ASSERT_TRUE(ended) << err;

    const QStringList rows = testsupport::LogRows(log);
    ASSERT_EQ(rows.size(), static_cast<int>(cameras.size()))
        << rows.join('\n').toStdString() << "\n"
        << err;
    int refused = 0;
    for (std::size_t i = 0; i < cameras.size(); ++i) {
        SCOPED_TRACE(i);
        const QStringList fields = rows[static_cast<int>(i)].split(',');
        ASSERT_GE(fields.size(), 8);
        EXPECT_EQ(fields[7], cameras[i].refuses ? "refused" : "ok") << err;
        refused += cameras[i].refuses;
        if (!cameras[i].refuses) {
            ASSERT_GE(left[i].size(), 256u);
            for (unsigned a = 0; a < 256; ++a)
                ASSERT_EQ(left[i][a], testsupport::DspImageWord(0x2468, a)) << a;
        }
    }
    EXPECT_EQ(station.exitCode(), refused > 0 ? 1 : 0) << err;
}

}  // namespace station_jig
