// A factory jig behind one pseudo-terminal, played by camsim --jig: twenty cameras of one
// identification take turns on the line, arriving and leaving at given times, some with the
// line holding what the station sent while the jig was empty (as an adapter's handshake does
// with no camera on it), some faulty: refusing the verify's reads, slow, hanging up in the
// middle of the block, falling silent after the reset. Every camera that came has exactly one
// row, with its result; every good camera leaves holding the file.
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/camsim_process.h"
#include "tests/support/dsp_image.h"

namespace station_jig {

QByteArray Contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

struct JigCamera {
    const char* gap;   // seconds the jig is empty before it comes
    const char* stay;  // seconds on the jig once the station is done with it
    const char* options;
    const char* result;  // its row's
};

// Gaps of 0.5-2.5 s and stays of 0.3-1.5 s, mostly the shortest, so that twenty cameras and
// the station's waits for the faulty ones (20 s for a block never answered, 10 s for a camera
// that does not come back after its reset) fit a minute.
const JigCamera kSchedule[] = {
    {"0.5", "0.3", "--held", "ok"},
    {"0.5", "0.3", "", "ok"},
    {"0.5", "0.3", "", "ok"},
    {"0.5", "1.5", "--held", "ok"},
    {"0.5", "0.3", "--status E0:310C:all", "refused"},
    {"2.5", "0.3", "", "ok"},
    {"0.5", "0.3", "--held", "ok"},
    {"0.5", "0.3", "--delay 3", "ok"},
    {"0.5", "0.3", "", "ok"},
    {"0.5", "0.3", "--held --hangup-in-block", "lost"},
    {"0.5", "0.3", "", "ok"},
    {"0.5", "0.3", "", "ok"},
    {"0.5", "0.3", "--held", "ok"},
    {"0.5", "0.3", "--silent-after 2", "lost"},
    {"0.5", "0.3", "", "ok"},
    {"0.5", "0.3", "--held --status E0:310C:all", "refused"},
    {"0.5", "0.6", "", "ok"},
    {"0.8", "0.3", "", "ok"},
    {"0.5", "0.3", "--held", "ok"},
    {"0.5", "0.3", "", "ok"},
};
constexpr int kCameras = static_cast<int>(std::size(kSchedule));

TEST(StationJig, EveryCameraThatComesIsWrittenOnceAndRecordedOnce) {
    QTemporaryDir dir;
    const QString image = dir.filePath("golden.dat");
    const QString log = dir.filePath("line.csv");
    const QByteArray golden = QByteArray::fromStdString(testsupport::DspImage(0x2468));
    {
        QFile f(image);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(golden);
    }
    auto saved = [&](int i) { return dir.filePath(QString("camera-%1.dat").arg(i + 1)); };
    {
        QFile f(dir.filePath("line.jig"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("# gap stay options\n");
        for (int i = 0; i < kCameras; ++i) {
            const JigCamera& c = kSchedule[i];
            f.write(QString("%1 %2 --save-dsp \"%3\" %4\n")
                        .arg(c.gap, c.stay, saved(i), c.options)
                        .toUtf8());
        }
    }

    QProcess jig;
    jig.start(testsupport::BinDir() + "/camsim", {"--pty", "--jig", dir.filePath("line.jig")});
    ASSERT_TRUE(jig.waitForStarted(5000) && jig.waitForReadyRead(5000))
        << jig.readAllStandardError().toStdString();
    const QString pty = QString::fromLocal8Bit(jig.readLine()).trimmed();

    QProcess station;
    station.start(testsupport::BinDir() + "/camadjust-cli",
                  {"--port", pty, "--log", log, "station", image, "--verify", "--count",
                   QString::number(kCameras)});
    ASSERT_TRUE(station.waitForStarted(5000));
    const bool ended =
        QTest::qWaitFor([&] { return station.state() == QProcess::NotRunning; }, 120000);
    if (!ended)
        station.kill();
    station.waitForFinished();
    // The last camera goes, its EEPROM written, when camsim ends.
    jig.terminate();
    ASSERT_TRUE(jig.waitForFinished(10000));
    const std::string err = station.readAllStandardError().toStdString() + "\n--- camsim:\n" +
                            jig.readAllStandardError().toStdString();
    ASSERT_TRUE(ended) << err;
    EXPECT_EQ(jig.exitCode(), 0) << err;

    const QStringList rows = testsupport::LogRows(log);
    ASSERT_EQ(rows.size(), kCameras) << rows.join('\n').toStdString() << "\n" << err;
    for (int i = 0; i < kCameras; ++i) {
        SCOPED_TRACE(i + 1);
        const QStringList fields = rows[i].split(',');
        ASSERT_GE(fields.size(), 10);
        EXPECT_EQ(fields[7], kSchedule[i].result) << rows[i].toStdString() << "\n" << err;
        if (fields[7] != "ok") {
            EXPECT_FALSE(fields[9].isEmpty()) << "a failed camera's row says why";
        }
        if (std::string(kSchedule[i].result) == "ok") {
            EXPECT_EQ(Contents(saved(i)), golden) << "camera " << i + 1 << " left without it";
        }
        if (std::string(kSchedule[i].options).find("hangup") != std::string::npos) {
            EXPECT_NE(Contents(saved(i)), golden) << "a block that never came was stored";
        }
    }
    EXPECT_EQ(station.exitCode(), 1) << err;
}

}  // namespace station_jig
