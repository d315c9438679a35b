// What a station records and says, against cameras on a jig behind one pseudo-terminal: the
// log's columns (the step that failed, the camera's number, the file's absolute path, the
// serial number), the summary at the end, JSON in UTF-8, identifications a spreadsheet would
// run kept as text, serial numbers from standard input; a port that cannot be opened said at
// once with its reason, once; the log and read's file checked before any camera is touched.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "serial/uucp_lock.h"
#include "sim/pty_camera.h"
#include "tests/support/camsim_process.h"
#include "tests/support/dsp_image.h"
#include "tests/support/in_child.h"

namespace station_record {

using testsupport::BinDir;

// Every camera of the jig answers this: a spreadsheet would run it as a formula.
constexpr const char* kFormulaId = "=HYPERLINK(1)";

void WriteImage(const QString& path, unsigned seed) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray::fromStdString(testsupport::DspImage(seed)));
}

bool Ends(QProcess& process, int timeout_ms) {
    return QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, timeout_ms);
}

struct Row {
    const char* result;
    const char* step;
    const char* serial;
};

struct StationRun {
    const char* name;
    QStringList options;
    QByteArray input;           // standard input, closed after it
    std::vector<bool> refuses;  // one camera each, put on the jig in turn; true: refuses reads
    int status;
    std::vector<Row> rows;
    std::vector<std::string> said;  // on standard output
};

TEST(StationRecord, RowsSummaryAndSerialNumbersOfARun) {
    const StationRun runs[] = {
        {"serial numbers from a pipe, JSON; the end of input ends the station",
         {"--serial", "--json"},
         "SN-1\n\n  SN-2 \r\n",
         {false, false},
         0,
         {{"ok", "", "SN-1"}, {"ok", "", "SN-2"}},
         {"caf\xC3\xA9 \xC3\xBC.dat\",\"sha256\"", "\"camera\":\"=HYPERLINK(1)\"", "\"number\":2,",
          "\"serial\":\"SN-2\"}",
          "{\"summary\":{\"cameras\":2,\"results\":{\"ok\":2,\"refused\":0,"}},
        {"a camera that fails its verify, then one that passes; --count ends",
         {"--verify", "--count", "2"},
         "",
         {true, false},
         1,
         {{"refused", "verify", ""}, {"ok", "", ""}},
         {"station: 2 cameras in 0:00:", " an hour: 1 ok, 1 refused\n"}},
        {"the end of input before any camera", {"--serial"}, "", {}, 3, {}, {"station: 0 cameras"}},
    };
    for (const StationRun& run : runs) {
        SCOPED_TRACE(run.name);
        QTemporaryDir dir;
        const QString image = dir.filePath(QString::fromUtf8("caf\xC3\xA9 \xC3\xBC.dat"));
        const QString log = dir.filePath("line.csv");
        WriteImage(image, 0x4321);
        sim::PtyCamera jig;
        jig.SetEmpty(true);
        QProcess station;
        station.start(BinDir() + "/camadjust-cli",
                      QStringList{"--port", QString::fromStdString(jig.SlavePath()), "--log", log,
                                  "station", image} +
                          run.options);
        ASSERT_TRUE(station.waitForStarted(5000));
        station.write(run.input);
        station.closeWriteChannel();
        QByteArray said;
        for (std::size_t i = 0; i < run.refuses.size(); ++i) {
            // The station has seen the camera before go.
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    said += station.readAllStandardError();
                    return said.count("waiting for a camera\n") > static_cast<int>(i);
                },
                10000))
                << said.toStdString();
            jig.PutCamera(kFormulaId, [&](sim::Camera& camera) {
                if (run.refuses[i])
                    camera.faults().status.push_back({{0x31, 0x0C}, 0xE0, sim::kEvery});
            });
            jig.SetEmpty(false);
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return testsupport::LogRows(log).size() > static_cast<int>(i); }, 60000))
                << said.toStdString();
            // The last one stays: the station ends at its --count or at the end of its
            // serial numbers, without waiting for it to go.
            if (i + 1 < run.refuses.size())
                jig.SetEmpty(true);
        }
        ASSERT_TRUE(Ends(station, 30000)) << said.toStdString();
        const std::string err = (said + station.readAllStandardError()).toStdString();
        const std::string out = station.readAllStandardOutput().toStdString();
        EXPECT_EQ(station.exitCode(), run.status) << err;

        const QStringList rows = testsupport::LogRows(log);
        ASSERT_EQ(rows.size(), static_cast<int>(run.rows.size())) << err;
        for (std::size_t i = 0; i < run.rows.size(); ++i) {
            SCOPED_TRACE(i);
            const QStringList fields = rows[static_cast<int>(i)].split(',');
            ASSERT_EQ(fields.size(), 14) << rows[static_cast<int>(i)].toStdString();
            EXPECT_EQ(fields[2], QString("'") + kFormulaId);
            EXPECT_EQ(fields[7], run.rows[i].result);
            EXPECT_EQ(fields[9].isEmpty(), fields[7] == "ok") << "the message only when failed";
            EXPECT_EQ(fields[10], run.rows[i].step);
            EXPECT_EQ(fields[11], QString::number(i + 1));
            EXPECT_EQ(fields[12], QDir(dir.path()).absoluteFilePath(image));
            EXPECT_EQ(fields[13], run.rows[i].serial);
        }
        for (const std::string& said : run.said)
            EXPECT_NE(out.find(said), std::string::npos) << said << "\n" << out;
    }
}

// A device the tool cannot open, as it stands on a badly set up station.
struct BadPort {
    const char* name;
    std::function<QString(const QString& dir)> port;
    std::string said;  // how the reason begins
    bool as_nobody = false;
};

TEST(StationRecord, APortThatCannotBeOpenedIsSaidAtOnceWithItsReasonAndOnce) {
    QTemporaryDir dir;
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                          QFileDevice::WriteOther | QFileDevice::ExeOther);
    const QString image = dir.filePath("golden.dat");
    WriteImage(image, 0x1111);
    sim::PtyCamera held_jig;
    held_jig.SetEmpty(true);
    QProcess holder;
    sim::PtyCamera locked_jig;
    locked_jig.SetEmpty(true);

    // Root may open any device: the station then runs as nobody, on a device of a group
    // nobody is not in.
    const bool root = geteuid() == 0;
    const group* dialout = getgrnam("dialout");
    const gid_t device_group = dialout != nullptr ? dialout->gr_gid : 20;
    const std::string group_name = dialout != nullptr ? "dialout" : "20";

    const BadPort setups[] = {
        {"missing", [](const QString& d) { return d + "/usb-adapter-not-plugged"; },
         "No such file or directory"},
        {"not a terminal", [&](const QString&) { return image; },
         "not a terminal (a serial device is needed)"},
        {"held by a live process's lock",
         [&](const QString&) {
             const QString path = QString::fromStdString(held_jig.SlavePath());
             holder.start(BinDir() + "/camadjust-cli", {"--port", path, "station", image});
             holder.waitForStarted(5000);
             const QString lock = QString::fromStdString(
                 serial::UucpLock::Folder() + "/" + serial::UucpLock::FileName(path.toStdString()));
             EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(lock); }, 10000));
             return path;
         },
         "in use by process "},
        {"permission",
         [&](const QString&) {
             const std::string path = locked_jig.SlavePath();
             if (root) {
                 EXPECT_EQ(chown(path.c_str(), 0, device_group), 0);
                 EXPECT_EQ(chmod(path.c_str(), 0660), 0);
             } else {
                 EXPECT_EQ(chmod(path.c_str(), 0), 0);
             }
             return QString::fromStdString(path);
         },
         root ? "Permission denied (this user is not in group " + group_name +
                    ", which may use the device: sudo usermod -aG " + group_name +
                    " $USER, then log in again)"
              : "Permission denied",
         root},
    };
    // nobody runs a copy of the program in the temporary folder it may enter: the build's
    // folder may be closed to other users.
    const QString program = dir.filePath("camadjust-cli");
    ASSERT_TRUE(QFile::copy(BinDir() + "/camadjust-cli", program));
    const auto become_nobody = [] {
        return setgroups(0, nullptr) == 0 && setgid(65534) == 0 && setuid(65534) == 0;
    };
    const bool nobody_runs_it =
        root && testsupport::InChild([&]() -> std::string {
                    return become_nobody() && access(program.toLocal8Bit().constData(), X_OK) == 0
                               ? "yes"
                               : "no";
                }) == "yes";
    for (const BadPort& s : setups) {
        SCOPED_TRACE(s.name);
        if (s.as_nobody && !nobody_runs_it) {
            std::printf("skipped the permission case: as root, and nobody cannot reach %s\n",
                        qPrintable(program));
            continue;
        }
        const QString port = s.port(dir.path());
        const QString trace = dir.filePath(QString("trace-%1.log").arg(&s - setups));
        QProcess station;
        if (s.as_nobody) {
            station.setChildProcessModifier([&] {
                if (!become_nobody())
                    _exit(99);
            });
        }
        station.start(program, {"--port", port, "--trace", trace, "station", image});
        ASSERT_TRUE(station.waitForStarted(5000));
        QByteArray err;
        const std::string expected = "cannot open COM1 (" + port.toStdString() + "): " + s.said;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                err += station.readAllStandardError();
                return err.toStdString().find(expected) != std::string::npos;
            },
            10000))
            << err.toStdString();
        // The station keeps trying; the reason is not said again.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                QFile f(trace);
                return f.open(QIODevice::ReadOnly) && f.readAll().count(" not opened: ") >= 4;
            },
            10000));
        ::kill(static_cast<pid_t>(station.processId()), SIGINT);
        ASSERT_TRUE(Ends(station, 10000));
        err += station.readAllStandardError();
        EXPECT_EQ(station.exitCode(), 130) << err.toStdString();
        EXPECT_EQ(err.count("cannot open COM1"), 1) << err.toStdString();
    }
    ::kill(static_cast<pid_t>(holder.processId()), SIGTERM);
    EXPECT_TRUE(Ends(holder, 10000));
}

// The log and read's file are checked before any camera is touched, whatever the command.
TEST(StationRecord, LogAndOutputAreCheckedBeforeTheCamera) {
    QTemporaryDir dir;
    const QString image = dir.filePath("golden.dat");
    WriteImage(image, 0x2222);
    {
        QFile old(dir.filePath("old.csv"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("time,port,camera,operation,file,sha256,words,result,seconds\r\n");
    }
    testsupport::CamsimProcess camsim;
    ASSERT_FALSE(camsim.Path().isEmpty());
    struct Case {
        QStringList args;
        std::string said;
    };
    const Case cases[] = {
        {{"read", "--eeprom", "dsp", "-o", dir.path()}, "Is a directory; the camera was not read"},
        {{"read", "--eeprom", "dsp", "-o", dir.filePath("no/such.dat")},
         "No such file or directory; the camera was not read"},
        {{"--log", dir.path(), "identify"}, "; the camera was not touched"},
        {{"--log", dir.path(), "write", image}, "; the camera was not touched"},
        {{"--log", dir.filePath("old.csv"), "station", image}, "its header row is not this"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        QProcess cli;
        cli.start(BinDir() + "/camadjust-cli", QStringList{"--port", camsim.Path()} + c.args);
        ASSERT_TRUE(Ends(cli, 30000));
        const std::string err = cli.readAllStandardError().toStdString();
        EXPECT_EQ(cli.exitCode(), 4) << err;
        EXPECT_NE(err.find(c.said), std::string::npos) << err;
    }
    // The first ENQ camsim sees is that of a command that may touch it.
    QProcess identify;
    identify.start(BinDir() + "/camadjust-cli", {"--port", camsim.Path(), "identify"});
    ASSERT_TRUE(Ends(identify, 30000));
    EXPECT_EQ(identify.exitCode(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return camsim.Enquiries() > 0; }, 10000));
    EXPECT_EQ(camsim.Enquiries(), 1);
}

}  // namespace station_record
