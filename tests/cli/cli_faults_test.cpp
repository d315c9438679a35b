// camadjust-cli read against cameras that fail it, as a line controller meets them: a camera
// that refuses a read, one that falls silent (and the operator presses Ctrl+C), one whose line
// hangs up, and a standard output whose reader has gone. Each says so in its exit status and
// its log row, and a read that did not get every word leaves the output file as it was: an
// existing file keeps its bytes and its time, a new name is not created.
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <signal.h>

#include <string>

#include "tests/support/camsim_process.h"
#include "tests/support/dsp_image.h"

namespace cli_faults {

using testsupport::BinDir;
using testsupport::CamsimProcess;

QByteArray Contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct FaultCase {
    const char* name;
    QStringList camsim;  // the camera's faults
    bool existing;       // the output file is there before the read
    bool sigint;         // Ctrl+C once the camera has fallen silent
    bool reader_gone;    // standard output is a pipe whose reader has gone (| head -c0)
    int status;
    const char* result;  // the log row's
    bool written;        // the output file holds the camera's words afterwards
};

TEST(CliFaults, AReadThatDidNotGetEveryWordLeavesTheFileAsItWas) {
    const FaultCase cases[] = {
        {"refused read, existing file",
         {"--status", "E0:310C0010"},
         true,
         false,
         false,
         1,
         "refused",
         false},
        {"refused read, new name",
         {"--status", "E0:310C0010"},
         false,
         false,
         false,
         1,
         "refused",
         false},
        {"silence and Ctrl+C",
         {"--silent-after", "16"},
         true,
         true,
         false,
         130,
         "interrupted",
         false},
        {"hang-up", {"--hangup-after", "16"}, false, false, false, 3, "lost", false},
        {"hang-up, existing file", {"--hangup-after", "16"}, true, false, false, 3, "lost", false},
        {"reader of standard output gone", {}, true, false, true, 0, "ok", true},
    };
    const QByteArray earlier = QByteArray::fromStdString(testsupport::DspImage(0x0BAD));
    const QByteArray camera_words = QByteArray::fromStdString(testsupport::DspImage(0x600D));
    const QDateTime long_ago = QDateTime::fromSecsSinceEpoch(1'600'000'000);
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString out = dir.filePath("camera.dat");
        const QString log = dir.filePath("line.csv");
        if (c.existing) {
            QFile f(out);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(earlier);
            ASSERT_TRUE(f.flush());
            ASSERT_TRUE(f.setFileTime(long_ago, QFileDevice::FileModificationTime));
        }
        const QString seed = dir.filePath("seed.dat");
        {
            QFile f(seed);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(camera_words);
        }
        CamsimProcess camsim(QStringList{"--load-dsp", seed} + c.camsim);
        ASSERT_FALSE(camsim.Path().isEmpty());

        const QStringList args{"--port", camsim.Path(), "--log", log,  "--json",
                               "read",   "--eeprom",    "dsp",   "-o", out};
        QProcess cli;
        if (c.reader_gone) {
            cli.start("bash", QStringList{"-c", "\"$0\" \"$@\" | head -c0; exit ${PIPESTATUS[0]}",
                                          BinDir() + "/camadjust-cli"} +
                                  args);
        } else {
            cli.start(BinDir() + "/camadjust-cli", args);
        }
        ASSERT_TRUE(cli.waitForStarted(5000));
        if (c.sigint) {
            // Silent from the 17th read on: that read waits for its reply.
            ASSERT_TRUE(QTest::qWaitFor([&] { return camsim.Commands().size() >= 17; }, 30000));
            ::kill(static_cast<pid_t>(cli.processId()), SIGINT);
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return cli.state() == QProcess::NotRunning; }, 60000));
        const std::string err = cli.readAllStandardError().toStdString();
        EXPECT_EQ(cli.exitStatus(), QProcess::NormalExit) << err;
        EXPECT_EQ(cli.exitCode(), c.status) << err;

        const QStringList row = QString::fromUtf8(Contents(log)).split(',');
        ASSERT_GE(row.size(), 10) << err;
        EXPECT_EQ(row[3], "read");
        EXPECT_EQ(row[7], c.result) << err;

        const QFileInfo file(out);
        if (c.written) {
            EXPECT_TRUE(Contents(out) == camera_words) << "the camera's words\n" << err;
        } else if (c.existing) {
            EXPECT_TRUE(Contents(out) == earlier) << "the earlier bytes\n" << err;
            EXPECT_EQ(file.lastModified(), long_ago) << err;
        } else {
            EXPECT_FALSE(file.exists()) << err;
        }
    }
}

}  // namespace cli_faults
