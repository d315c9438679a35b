// camadjust-cli against camsim processes, as a line controller runs it: the files it writes
// and the window's for the same camera, what camsim keeps after a write, verify's addresses,
// a station serving two cameras that take turns behind one device path, what write and station
// say of a file that does not fit the block, and the exit statuses scripts rely on.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <signal.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cli/file_image.h"
#include "copies/eeprom_copy.h"
#include "datfile/dat_format.h"
#include "pages/data_write.h"
#include "tests/app/window_fixture.h"
#include "tests/support/camsim_process.h"
#include "tests/support/dsp_image.h"
#include "tests/support/traced_bytes.h"
#include "ui/label.h"
#include "ui/page_control.h"

namespace {

using testsupport::BinDir;
using testsupport::CamsimProcess;

struct Outcome {
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// Waits for the process to end with the event loop running, so the camsim processes' logs
// are read meanwhile (a full pipe would stop camsim).
bool Ends(QProcess& process, int timeout_ms) {
    return QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, timeout_ms);
}

// Runs camadjust-cli to its end (a minute at most: 256 exchanges on a loaded machine), with
// `environment` ("NAME=VALUE") added to the test's own.
Outcome RunCli(const QStringList& args, const QStringList& environment = {}) {
    QProcess cli;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& variable : environment)
        env.insert(variable.section('=', 0, 0), variable.section('=', 1));
    cli.setProcessEnvironment(env);
    cli.start(BinDir() + "/camadjust-cli", args);
    Outcome o;
    if (!Ends(cli, 60000)) {
        cli.kill();
        cli.waitForFinished();
        return o;
    }
    o.status = cli.exitStatus() == QProcess::NormalExit ? cli.exitCode() : -1;
    o.out = cli.readAllStandardOutput();
    o.err = cli.readAllStandardError();
    return o;
}

std::string Read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string("(missing)");
}

void Write(const QString& path, const std::string& text) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.data(), static_cast<qint64>(text.size()));
}

// A DSP image of 256 words, as the tool writes it, with every word different.
std::string Image(unsigned seed) {
    return testsupport::DspImage(seed);
}

// Stops camsim by closing its standard input, so it saves its EEPROMs as asked.
bool StopAndSave(CamsimProcess& camsim) {
    camsim.Process().closeWriteChannel();
    return camsim.Process().waitForFinished(10000) && camsim.Process().exitCode() == 0;
}

class CliCamsimTest : public ::testing::Test {
  protected:
    QString File(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    // The window of the Adjust layout (its start page is Data Write) on the same camera.
    static app::Tvamof& OpenDataWrite(testsupport::WindowFixture& window, CamsimProcess& camsim) {
        window.PointPorts(camsim.Path().toStdString());
        return window.Open(1, testsupport::UnhurriedIntervals());
    }
    static bool LinkedAndIdle(app::Tvamof& w) {
        return QTest::qWaitFor(
            [&] {
                return w.Link().LinkState == 1 && w.Trans().TransMode == 1 &&
                       w.PageControl1().isEnabled();
            },
            10000);
    }
    QTemporaryDir dir;
};

TEST_F(CliCamsimTest, ReadWritesTheWindowsFileWithTheWindowsCommands) {
    Write(File("seed.dat"), Image(0x1234));
    CamsimProcess camsim({"--load-dsp", File("seed.dat")});
    ASSERT_FALSE(camsim.Path().isEmpty());

    const Outcome cli =
        RunCli({"--port", camsim.Path(), "read", "--eeprom", "dsp", "-o", File("cli.dat")});
    ASSERT_EQ(cli.status, 0) << cli.err.toStdString();
    // camsim's log of the last exchanges may still be on its way.
    ASSERT_TRUE(QTest::qWaitFor([&] { return camsim.Commands().size() == 256; }, 10000));
    const auto cli_commands = camsim.Commands();

    // The window's Camera->PC of the Data Write page, on the same camera.
    testsupport::WindowFixture window;
    app::Tvamof& w = OpenDataWrite(window, camsim);
    ASSERT_TRUE(LinkedAndIdle(w));
    window.dialogs.QueueFileName(File("window.dat"));
    w.DataWrite().CtopOK2->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.DataWrite().complete2->Visible(); }, 60000));
    window.window.reset();

    EXPECT_EQ(Read(File("cli.dat")), Image(0x1234));
    EXPECT_EQ(Read(File("cli.dat")), Read(File("window.dat")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return camsim.Commands().size() >= 512; }, 10000));
    const auto all = camsim.Commands();
    ASSERT_EQ(all.size(), 512u);
    EXPECT_TRUE(std::equal(cli_commands.begin(), cli_commands.end(), all.begin() + 256));
}

// PC->Camera of one file by the CLI and by the window's Data Write page: the same bytes from
// the identification request on (ENQ, the block, the reply's ACK, the reset).
TEST_F(CliCamsimTest, WriteSendsTheBytesTheWindowSends) {
    Write(File("image.dat"), Image(0x2468));
    CamsimProcess camsim;
    ASSERT_FALSE(camsim.Path().isEmpty());

    const Outcome cli =
        RunCli({"--port", camsim.Path(), "--trace", File("trace.log"), "write", File("image.dat")});
    ASSERT_EQ(cli.status, 0) << cli.err.toStdString();
    const std::string trace = Read(File("trace.log"));
    EXPECT_NE(trace.find("to camera    05 | ENQ\n"), std::string::npos) << trace;
    EXPECT_NE(trace.find(camsim.Path().toStdString() + ") closed\n"), std::string::npos) << trace;
    // The copy's start and end, worded as the window's block copy words them, in that order.
    const std::string copy = std::string(copies::BlockCopyTo(copies::kDspEeprom)) + " " +
                             File("image.dat").toStdString();
    const std::size_t started = trace.find(copy + ": " + copies::kCopyStarted + "\n");
    const std::size_t taken = trace.find(copy + ": " + copies::kBlockTaken + "\n");
    EXPECT_NE(started, std::string::npos) << trace;
    EXPECT_NE(taken, std::string::npos) << trace;
    EXPECT_LT(started, taken) << trace;
    constexpr std::size_t kWriteBytes = 1 + 517 + 1 + 19;  // ENQ, block, ACK, reset
    ASSERT_TRUE(QTest::qWaitFor([&] { return camsim.Received().size() >= kWriteBytes; }, 10000));
    const std::vector<std::uint8_t> cli_bytes = camsim.Received();

    testsupport::WindowFixture window;
    app::Tvamof& w = OpenDataWrite(window, camsim);
    ASSERT_TRUE(LinkedAndIdle(w));
    window.dialogs.QueueFileName(File("image.dat"));
    w.DataWrite().ptocOk2->click();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return w.DataWrite().complete2->Visible() && !w.Link().CommandBusy; }, 60000));
    window.window.reset();

    ASSERT_TRUE(
        QTest::qWaitFor([&] { return camsim.Received().size() >= 2 * kWriteBytes; }, 10000));
    const std::vector<std::uint8_t> all = camsim.Received();
    ASSERT_EQ(cli_bytes.size(), kWriteBytes);
    ASSERT_EQ(all.size(), 2 * kWriteBytes);
    EXPECT_TRUE(std::equal(cli_bytes.begin(), cli_bytes.end(), all.begin() + cli_bytes.size()));
}

// --trace-append, or CAMADJ_TRACE_APPEND set to anything but 0, keeps the earlier runs in the
// trace's file, each after its own header; without it a run begins the file anew.
TEST_F(CliCamsimTest, TraceAppendKeepsTheEarlierRuns) {
    CamsimProcess camsim;
    ASSERT_FALSE(camsim.Path().isEmpty());
    const QString trace = File("trace.log");
    struct Run {
        QStringList args;
        QStringList environment;
        int runs_kept;
    };
    const QStringList identify = {"--port", camsim.Path(), "identify"};
    const Run runs[] = {
        {QStringList{"--trace", trace} + identify, {}, 1},
        {QStringList{"--trace", trace, "--trace-append"} + identify, {}, 2},
        {identify, {"CAMADJ_TRACE=" + trace, "CAMADJ_TRACE_APPEND=1"}, 3},
        {QStringList{"--trace", trace} + identify, {"CAMADJ_TRACE_APPEND=0"}, 1},
        {QStringList{"--trace", trace} + identify, {"CAMADJ_TRACE_APPEND=yes"}, 2},
        {QStringList{"--trace", trace} + identify, {}, 1},
    };
    for (const Run& run : runs) {
        SCOPED_TRACE((run.environment + run.args).join(' ').toStdString());
        const Outcome o = RunCli(run.args, run.environment);
        ASSERT_EQ(o.status, 0) << o.err.toStdString();
        const QString text = QString::fromStdString(Read(trace));
        // Each run: its header first, its identification, its port closed last.
        EXPECT_TRUE(text.startsWith("# camadjust-cli ")) << text.toStdString();
        EXPECT_EQ(text.count(QRegularExpression("^# camadjust-cli .* line trace of COM1 \\(",
                                                QRegularExpression::MultilineOption)),
                  run.runs_kept)
            << text.toStdString();
        EXPECT_EQ(text.count("  to camera    05 | ENQ\n"), run.runs_kept) << text.toStdString();
        EXPECT_EQ(text.count("from camera  06 | ACK\n"), run.runs_kept) << text.toStdString();
        EXPECT_TRUE(text.endsWith(camsim.Path() + ") closed\n")) << text.toStdString();
    }
}

// trace summary of a session recorded by camadjust-cli: a reply damaged and asked for again,
// a read the camera refuses (that copy writes no file), then a whole copy in a second run
// appended to the trace. A file that is no trace is named with its line.
TEST_F(CliCamsimTest, TraceSummaryTellsARecordedSession) {
    Write(File("seed.dat"), Image(0x2222));
    CamsimProcess camsim(
        {"--load-dsp", File("seed.dat"), "--corrupt-crc=1", "--status", "E0:310C0010"});
    ASSERT_FALSE(camsim.Path().isEmpty());
    const QString trace = File("line.log");
    const QStringList read = {"--port",   camsim.Path(), "--trace", trace,        "read",
                              "--eeprom", "dsp",         "-o",      File("a.dat")};
    Outcome o = RunCli(read);
    ASSERT_EQ(o.status, 1) << o.err.toStdString();
    o = RunCli(read + QStringList{"--trace-append"});
    ASSERT_EQ(o.status, 0) << o.err.toStdString();

    o = RunCli({"trace", "summary", trace});
    ASSERT_EQ(o.status, 0) << o.err.toStdString();
    const std::string text = o.out.toStdString();
    for (const std::string& line :
         {std::string(", 2 runs of camadjust-cli "),
          "port: COM1 (" + camsim.Path().toStdString() + ")\n",
          std::string("camera: \"CAMSIM-01\"\n"),
          std::string("commands: 273 (read DSP EEPROM 273); ENQ 2\n"),
          std::string("refused: read DSP EEPROM 0010, status E0\n"),
          std::string("NAKs: 1 from the tool, 0 from the camera\n"), std::string("resends: 0\n"),
          std::string("CRC errors: 1\n"), std::string("broken frames: 0\n"),
          "copy: Camera->PC of the DSP EEPROM into " + File("a.dat").toStdString() +
              ": file not written: address 0010: the camera refused read DSP EEPROM 0010 "
              "(status E0)\n",
          "copy: Camera->PC of the DSP EEPROM into " + File("a.dat").toStdString() +
              ": file written\n"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    }

    o = RunCli({"trace", "summary", "--json", trace});
    ASSERT_EQ(o.status, 0) << o.err.toStdString();
    QJsonParseError error{};
    const QJsonObject json = QJsonDocument::fromJson(o.out, &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << o.out.toStdString();
    EXPECT_EQ(json["runs"].toInt(), 2);
    EXPECT_EQ(json["commands"].toObject()["read DSP EEPROM"].toInt(), 273);
    EXPECT_EQ(json["naks_sent"].toInt(), 1);
    EXPECT_EQ(json["crc_errors"].toInt(), 1);
    EXPECT_EQ(json["refusals"].toArray().size(), 1);
    EXPECT_EQ(json["copies"].toArray()[1].toObject()["outcome"].toString(), "file written");

    // Not a trace: the file and its line named, exit status 4. A trace whose last line was cut
    // short: said, and what came before summed up.
    o = RunCli({"trace", "summary", trace, File("seed.dat")});
    EXPECT_EQ(o.status, 4);
    EXPECT_TRUE(o.out.isEmpty());
    EXPECT_TRUE(o.err.startsWith(("camadjust-cli: " + File("seed.dat") + ": line 1: ").toUtf8()))
        << o.err.toStdString();
    const std::string whole = Read(trace);
    Write(File("cut.log"), whole.substr(0, whole.size() - 20));
    o = RunCli({"trace", "summary", File("cut.log")});
    EXPECT_EQ(o.status, 0) << o.err.toStdString();
    EXPECT_TRUE(o.err.contains(": cut short: ")) << o.err.toStdString();
    EXPECT_TRUE(o.out.contains("commands: 273 ")) << o.out.toStdString();
}

TEST_F(CliCamsimTest, WriteLeavesTheFileInTheCameraAndVerifyNamesTheWordChanged) {
    Write(File("image.dat"), Image(0x0F0F));
    CamsimProcess camsim({"--save-dsp", File("saved.dat")});
    ASSERT_FALSE(camsim.Path().isEmpty());

    Outcome o = RunCli({"--port", camsim.Path(), "write", File("image.dat")});
    ASSERT_EQ(o.status, 0) << o.err.toStdString();
    o = RunCli({"--port", camsim.Path(), "verify", File("image.dat")});
    EXPECT_EQ(o.status, 0) << o.err.toStdString();
    EXPECT_TRUE(o.out.isEmpty());

    // One word of the camera changes (a line written line by line), then verify tells it.
    Write(File("one.dat"), "210C00A5BEEF000000000000000000\r\n");
    o = RunCli({"--port", camsim.Path(), "write", "--lines", File("one.dat")});
    ASSERT_EQ(o.status, 0) << o.err.toStdString();
    o = RunCli({"--port", camsim.Path(), "verify", File("image.dat")});
    EXPECT_EQ(o.status, 1);
    char expected[64];
    std::snprintf(expected, sizeof expected, "0C 00A5 camera BEEF file %04X\n",
                  (0xA5 * 0x9E37 + 0x0F0F) & 0xFFFF);
    EXPECT_EQ(o.out.toStdString(), expected);
    EXPECT_TRUE(o.err.contains("1 of 256 words differ")) << o.err.toStdString();

    o = RunCli({"--port", camsim.Path(), "write", File("image.dat"), "--block", "FF"});
    ASSERT_EQ(o.status, 0) << o.err.toStdString();
    ASSERT_TRUE(StopAndSave(camsim));
    EXPECT_EQ(Read(File("saved.dat")), Image(0x0F0F));
}

// Closing the port lets what was written leave first: the ACK of the last reply reaches a
// camera on a line paced at 9600 8N1 on every run, however soon the program ends after it.
TEST_F(CliCamsimTest, TheLastAckLeavesBeforeThePortCloses) {
    Write(File("two.dat"), "210C00A5BEEF000000000000000000\r\n210C00A6CAFE000000000000000000\r\n");
    CamsimProcess camsim({"--pace", "9600"});
    ASSERT_FALSE(camsim.Path().isEmpty());
    int lost = 0;
    for (int run = 0; run < 10; ++run) {
        const std::size_t before = camsim.Received().size();
        const Outcome o = RunCli({"--port", camsim.Path(), "write", "--lines", File("two.dat")});
        ASSERT_EQ(o.status, 0) << o.err.toStdString();
        // The camera's log of the last bytes may still be on its way; an ACK lost stays lost.
        const bool acked = QTest::qWaitFor(
            [&] {
                const auto received = camsim.Received();
                return received.size() > before && received.back() == 0x06;
            },
            2000);
        lost += acked ? 0 : 1;
    }
    EXPECT_EQ(lost, 0) << "runs of 10 whose last ACK never reached the camera";
}

// Cameras whose good frames answer something else: the camera's last reply sent again before
// each reply (it missed the ACK), a reply for another address before each, and a camera that
// turns to noise with good frames in it after 16 reads. read and verify take each word from
// its own reply, or fail naming the address with the earlier file as it was: never exit 0
// with a word the camera gave for another address.
TEST_F(CliCamsimTest, ReadAndVerifyTakeOnlyTheRepliesToTheirOwnReads) {
    Write(File("seed.dat"), Image(0x1357));
    for (const char* knob : {"--repeat-reply=all", "--stray-reply=all"}) {
        SCOPED_TRACE(knob);
        CamsimProcess camsim({"--load-dsp", File("seed.dat"), knob});
        ASSERT_FALSE(camsim.Path().isEmpty());
        Outcome o =
            RunCli({"--port", camsim.Path(), "read", "--eeprom", "dsp", "-o", File("read.dat")});
        EXPECT_EQ(o.status, 0) << o.err.toStdString();
        EXPECT_TRUE(Read(File("read.dat")) == Image(0x1357)) << "a word of another address";
        o = RunCli({"--port", camsim.Path(), "verify", File("seed.dat")});
        EXPECT_EQ(o.status, 0) << o.err.toStdString();
    }

    Write(File("kept.dat"), "earlier\r\n");
    for (const char* command : {"read", "verify"}) {
        SCOPED_TRACE(command);
        CamsimProcess camsim({"--load-dsp", File("seed.dat"), "--babble", "16"});
        ASSERT_FALSE(camsim.Path().isEmpty());
        QStringList args = {"--port", camsim.Path(), "--log", File("log.csv"), command};
        args += std::string(command) == "read"
                    ? QStringList{"--eeprom", "dsp", "-o", File("kept.dat")}
                    : QStringList{File("seed.dat")};
        const Outcome o = RunCli(args);
        EXPECT_EQ(o.status, 3) << o.err.toStdString();
        EXPECT_TRUE(o.err.contains(": address 0010: giving up: the line on"))
            << o.err.toStdString();
        EXPECT_EQ(Read(File("kept.dat")), "earlier\r\n");
    }
    const QStringList rows = QString::fromStdString(Read(File("log.csv"))).split("\r\n");
    ASSERT_EQ(rows.size(), 3);
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(rows[i].contains(",lost,")) << rows[i].toStdString();
        EXPECT_TRUE(rows[i].contains("address 0010: giving up")) << rows[i].toStdString();
    }
}

TEST_F(CliCamsimTest, StationServesTwoCamerasTakingTurnsBehindOneDevicePath) {
    Write(File("image.dat"), Image(0x5A5A));
    const QString link = File("camera");
    auto point = [&](const QString& pty) {
        QFile::remove(File("camera.new"));
        ASSERT_TRUE(QFile::link(pty, File("camera.new")));
        ASSERT_EQ(std::rename(File("camera.new").toLocal8Bit().constData(),
                              link.toLocal8Bit().constData()),
                  0);
    };

    auto first = std::make_unique<CamsimProcess>(QStringList{"--id", "CAM-A"});
    ASSERT_FALSE(first->Path().isEmpty());
    point(first->Path());

    QProcess station;
    station.start(BinDir() + "/camadjust-cli",
                  {"--port", link, "--log", File("log.csv"), "--json", "station", File("image.dat"),
                   "--verify", "--count", "2"});
    ASSERT_TRUE(station.waitForStarted(5000));
    auto rows = [&] { return QString::fromStdString(Read(File("log.csv"))).count("\r\n"); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows() == 1; }, 60000)) << Read(File("log.csv"));

    // The first camera is taken away and the next one plugged in on the same path.
    first.reset();
    CamsimProcess second({"--id", "CAM-B", "--save-dsp", File("saved-b.dat")});
    ASSERT_FALSE(second.Path().isEmpty());
    point(second.Path());

    ASSERT_TRUE(Ends(station, 60000)) << station.readAllStandardError().toStdString();
    EXPECT_EQ(station.exitCode(), 0) << station.readAllStandardError().toStdString();
    const QStringList log = QString::fromStdString(Read(File("log.csv"))).split("\r\n");
    ASSERT_EQ(log.size(), 3);  // two rows and the empty text after the last line end
    const QStringList a = log[0].split(',');
    const QStringList b = log[1].split(',');
    ASSERT_EQ(a.size(), 14);
    ASSERT_EQ(b.size(), 14);
    EXPECT_EQ(a[1], link);
    EXPECT_EQ(a[2], "CAM-A");
    EXPECT_EQ(b[2], "CAM-B");
    EXPECT_EQ(a[3], "write+verify");
    EXPECT_EQ(a[4], File("image.dat"));
    EXPECT_EQ(a[5], b[5]);
    EXPECT_EQ(a[5].size(), 64);
    EXPECT_EQ(a[6], "256");
    EXPECT_EQ(a[7], "ok");
    EXPECT_EQ(b[7], "ok");
    EXPECT_EQ(a[9], "");  // no message when done
    EXPECT_EQ(QString(station.readAllStandardOutput()).count("\"result\":\"ok\""), 2);
    ASSERT_TRUE(StopAndSave(second));
    EXPECT_EQ(Read(File("saved-b.dat")), Image(0x5A5A));
}

// A camera that stays plugged in is asked whether it is there, and not written again; Ctrl+C
// then ends the station between cameras with status 0.
TEST_F(CliCamsimTest, StationWritesACameraThatStaysOnceAndEndsOnSigint) {
    Write(File("image.dat"), Image(0x1111));
    CamsimProcess camsim;
    ASSERT_FALSE(camsim.Path().isEmpty());
    QProcess station;
    station.start(BinDir() + "/camadjust-cli", {"--port", camsim.Path(), "--log", File("log.csv"),
                                                "station", File("image.dat")});
    ASSERT_TRUE(station.waitForStarted(5000));
    auto rows = [&] { return QString::fromStdString(Read(File("log.csv"))).count("\r\n"); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows() == 1; }, 60000));
    const int asked = camsim.Enquiries();
    ASSERT_TRUE(QTest::qWaitFor([&] { return camsim.Enquiries() >= asked + 3; }, 60000));
    EXPECT_EQ(rows(), 1);

    ::kill(static_cast<pid_t>(station.processId()), SIGINT);
    ASSERT_TRUE(Ends(station, 10000));
    EXPECT_EQ(station.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(station.exitCode(), 0) << station.readAllStandardError().toStdString();
    EXPECT_EQ(rows(), 1);
}

// A block writes every word of its range: write and station say, before any camera, which
// words go in as 0000 and which of the file's words are left out. A file naming both EEPROMs is
// refused unless --eeprom says which, and then nothing reaches the camera.
TEST_F(CliCamsimTest, WriteAndStationSayWhereBlockAndFileDisagree) {
    const QString dsp = File("dsp.dat");
    const QString mpu = File("mpu.dat");
    const QString both = File("both.dat");
    Write(dsp, Image(3));
    const std::vector<std::uint16_t> mpu_words(128, 0x1234);
    Write(mpu, datfile::DatText(copies::kMpuEeprom.device, mpu_words));
    Write(both, Image(3) + "21400000BEEF000000000000000000\r\n");
    CamsimProcess camsim;
    ASSERT_FALSE(camsim.Path().isEmpty());

    struct Case {
        QStringList args;
        int status;
        QString file;
        std::string says;
    };
    const Case cases[] = {
        {{"write", both}, 4, both, cli::kBothEepromsRefused},
        {{"station", both, "--count", "1"}, 4, both, cli::kBothEepromsRefused},
        {{"write", both, "--eeprom", "dsp"},
         0,
         both,
         cli::Filled(cli::kOtherEepromWarning, {"DSP EEPROM and the MPU EEPROM", "DSP EEPROM"})},
        {{"write", dsp, "--block", "1FF"},
         0,
         dsp,
         cli::Filled(cli::kWordsNotSetWarning, {"0000-01FF", "256", "0100-01FF"})},
        {{"write", dsp, "--block", "7F"},
         0,
         dsp,
         cli::Filled(cli::kWordsPastBlockWarning, {"128", "0000-007F", "0080-00FF"})},
        {{"write", mpu},
         0,
         mpu,
         cli::Filled(cli::kWordsNotSetWarning, {"0000-00FF", "128", "0080-00FF"})},
    };
    constexpr std::size_t kFirstWriteBytes = 1 + 517 + 1 + 19;  // ENQ, block, ACK, reset
    for (const Case& c : cases) {
        const Outcome o = RunCli(QStringList{"--port", camsim.Path()} + c.args);
        const std::string line = "camadjust-cli: " + c.file.toStdString() + ": " + c.says + "\n";
        EXPECT_EQ(o.status, c.status) << c.args.join(' ').toStdString();
        EXPECT_NE(o.err.toStdString().find(line), std::string::npos)
            << c.args.join(' ').toStdString() << "\n"
            << o.err.toStdString();
        if (c.args == QStringList{"write", both, "--eeprom", "dsp"}) {
            // The refused runs before it sent nothing: the camera has this write's bytes alone.
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return camsim.Received().size() >= kFirstWriteBytes; }, 10000));
            EXPECT_EQ(camsim.Received().size(), kFirstWriteBytes);
        }
    }
    // A file that fits its block is written without a word about it.
    const Outcome o = RunCli({"--port", camsim.Path(), "write", dsp});
    EXPECT_EQ(o.status, 0);
    EXPECT_FALSE(o.err.contains("warning")) << o.err.toStdString();
}

// The exit statuses of the commands that need no camera, and of a port with none.
TEST_F(CliCamsimTest, ExitStatusesScriptsRelyOn) {
    Write(File("a.dat"), Image(1));
    Write(File("b.dat"), Image(2));
    Write(File("bad.dat"), Image(1) + "210C02\r\n");
    Write(File("high.dat"), "210C0080ABCD000000000000000000\r\n");  // past a 7F block
    Write(File("gap.dat"),
          "210C0000ABCD000000000000000000\r\n\n210C0001ABCD000000000000000000\r\n");
    Write(File("cut.dat"), Image(1));
    Write(File("lf.dat"), "210C0000ABCD000000000000000000\n");
    Write(File("empty.dat"), "");
    Write(File(".cut.dat.earlier.0a1b2c"), Image(2));  // a save of it was killed part way
    struct Case {
        QStringList args;
        int status;
    };
    const Case cases[] = {
        {{"dat", "diff", File("a.dat"), File("a.dat")}, 0},
        {{"dat", "diff", File("a.dat"), File("b.dat")}, 1},
        {{"dat", "diff", File("a.dat"), File("none.dat")}, 4},
        {{"dat", "check", File("a.dat")}, 0},
        {{"dat", "check", File("bad.dat")}, 1},
        {{"dat", "check", File("cut.dat")}, 1},
        {{"dat", "check", File("lf.dat")}, 0},
        {{"dat", "check", File("empty.dat")}, 1},
        {{"dat", "check"}, 2},
        {{"frobnicate"}, 2},
        {{"read", "--eeprom", "dsp"}, 2},
        {{"write", File("a.dat"), "--block", "3FF"}, 2},
        {{"--port", File("no-such-port"), "identify"}, 3},
        {{"--port", File("no-such-port"), "write", File("none.dat")}, 4},
        {{"--port", File("no-such-port"), "write", File("high.dat"), "--block", "7F"}, 4},
        {{"--port", File("no-such-port"), "write", File("high.dat")}, 3},
        {{"--port", File("no-such-port"), "write", File("gap.dat"), "--lines"}, 4},
        {{"--port", File("no-such-port"), "read", "--eeprom", "dsp", "-o", File("no/such.dat")}, 4},
        {{"--help"}, 0},
    };
    for (const Case& c : cases) {
        const Outcome o = RunCli(c.args);
        EXPECT_EQ(o.status, c.status) << c.args.join(' ').toStdString() << "\n"
                                      << o.err.toStdString();
    }
}

// A read from the field (a reply damaged on the way and a NAK, a second ACK and the resend the
// tool makes after it) recorded with --trace and played by
// camsim at the desk: the same bytes both ways and the same file; another session is told where
// it leaves the recording, and a strict replay ends with status 1 once the tool has gone.
TEST_F(CliCamsimTest, AReadReplayedFromItsTraceGivesTheSameBytesAndTheSameFile) {
    using camlink::TraceRecordKind;
    using testsupport::TracedBytes;
    {
        CamsimProcess field({"--corrupt-crc=1", "--double-ack=1"});
        ASSERT_FALSE(field.Path().isEmpty());
        const Outcome o = RunCli({"--port", field.Path(), "--trace", File("field.log"), "read",
                                  "--eeprom", "mpu", "-o", File("field.dat")});
        ASSERT_EQ(o.status, 0) << o.err.toStdString();
    }
    CamsimProcess desk({"--replay", File("field.log")});
    ASSERT_FALSE(desk.Path().isEmpty());
    const Outcome o = RunCli({"--port", desk.Path(), "--trace", File("desk.log"), "read",
                              "--eeprom", "mpu", "-o", File("desk.dat")});
    ASSERT_EQ(o.status, 0) << o.err.toStdString();
    EXPECT_EQ(Read(File("desk.dat")), Read(File("field.dat")));
    EXPECT_EQ(TracedBytes(File("desk.log").toStdString(), TraceRecordKind::kToCamera),
              TracedBytes(File("field.log").toStdString(), TraceRecordKind::kToCamera));
    EXPECT_EQ(TracedBytes(File("desk.log").toStdString(), TraceRecordKind::kFromCamera),
              TracedBytes(File("field.log").toStdString(), TraceRecordKind::kFromCamera));
    QByteArray said;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            said += desk.Process().readAllStandardError();
            return said.contains("camsim: the recording has played to its end (line ");
        },
        5000));
    EXPECT_FALSE(said.contains("leaves the recording"));

    // The DSP EEPROM where the recording has the MPU's read: the line of the recording's first
    // command is named, and the camera answers on as the recording showed it.
    CamsimProcess other({"--replay", File("field.log")});
    const Outcome dsp =
        RunCli({"--port", other.Path(), "read", "--eeprom", "dsp", "-o", File("dsp.dat")});
    EXPECT_EQ(dsp.status, 0) << dsp.err.toStdString();
    said.clear();
    const QByteArray expected =
        "camsim: the session leaves the recording at line 7 of " + File("field.log").toUtf8() +
        ": the recording has the tool send 02 31 40 00 00 00 00 00 00 00 00 00 00 00 00 00 03 "
        "B5 D5 (command 31 40 00 00: read MPU EEPROM 0000, CRC good), it sent 02 31 0C 00 00 00 "
        "00 00 00 00 00 00 00 00 00 00 03 ";
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            said += other.Process().readAllStandardError();
            return said.contains(expected);
        },
        5000))
        << said.toStdString();
    EXPECT_TRUE(
        said.contains("(command 31 0C 00 00: read DSP EEPROM 0000, CRC good); the "
                      "virtual camera answers from here on\n"));

    // Strictly: an identification as recorded, then a second one where the recording has the
    // read; nothing answers it, and camsim ends with status 1 once the tool has closed the line.
    CamsimProcess strict({"--replay", File("field.log"), "--replay-strict"});
    EXPECT_EQ(RunCli({"--port", strict.Path(), "identify"}).status, 0);
    EXPECT_EQ(RunCli({"--port", strict.Path(), "identify"}).status, 3);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return strict.Process().state() == QProcess::NotRunning; }, 10000));
    EXPECT_EQ(strict.Process().exitCode(), 1);
    EXPECT_TRUE(strict.Process().readAllStandardError().contains(
        "it sent 05 (ENQ); nothing is answered any more (--replay-strict)\n"));
}

TEST_F(CliCamsimTest, ATraceCutShortOrDamagedIsNotReplayedAndItsLineIsNamed) {
    const std::string head =
        "# camadjust-cli 0.2 line trace of COM1 (/dev/pts/6), begun 2026-12-13T13:48:13.655Z; "
        "times in ms since then\n"
        "      0.691  port         COM1 (/dev/pts/6) opened\n"
        "      0.693  to camera    05 | ENQ\n";
    Write(File("cut.log"), head + "      3.247  from camera  43 41 4D 53 4");
    Write(File("damaged.log"),
          head + "      3.247  from camera  43 41 4D 53 49 4D 2D 30 31 | identification text\n" +
              "Sent from my phone\n");
    const std::pair<const char*, const char*> cases[] = {
        {"cut.log", ": line 4: cut short: the file ends inside it, without its line end\n"},
        {"damaged.log",
         ": line 5: not a line of a line trace (no time in ms at its start): \"Sent from my "
         "phone\"\n"},
    };
    for (const auto& [name, error] : cases) {
        QProcess camsim;
        camsim.start(BinDir() + "/camsim", {"--pty", "--replay", File(name)});
        ASSERT_TRUE(camsim.waitForFinished(10000)) << name;
        EXPECT_EQ(camsim.exitCode(), 2) << name;
        EXPECT_EQ(camsim.readAllStandardError(), "camsim: " + File(name).toUtf8() + error);
        EXPECT_TRUE(camsim.readAllStandardOutput().isEmpty());
    }
}

}  // namespace
