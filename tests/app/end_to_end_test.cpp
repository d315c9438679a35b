// End to end: the programs against a camsim process on a pseudo-terminal, as a user runs them.
// What crossed the line is read back from camsim's --verbose log.
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

#include "pages/menu1.h"
#include "tests/app/window_fixture.h"
#include "ui/button.h"
#include "ui/status_bar.h"
#include "ui/track_bar.h"

namespace {

QString BinDir() {
    return QStringLiteral(CAMADJUST_BIN_DIR);
}

// A camsim process serving a pseudo-terminal, stopped by pid when the test ends.
class CamsimProcess {
  public:
    explicit CamsimProcess(const QStringList& extra = {}) {
        process_.start(BinDir() + "/camsim", QStringList{"--pty", "--verbose"} + extra);
        if (process_.waitForStarted(5000) && process_.waitForReadyRead(5000)) {
            path_ = QString::fromLocal8Bit(process_.readLine()).trimmed();
        }
    }
    ~CamsimProcess() {
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate();
            process_.waitForFinished(5000);
        }
    }
    QString Path() const { return path_; }
    QProcess& Process() { return process_; }

    // The command payloads the tool sent, from the log of received chunks.
    std::vector<std::vector<std::uint8_t>> Commands() {
        log_ += process_.readAllStandardError();
        std::vector<std::uint8_t> received;
        for (const QByteArray& line : log_.split('\n')) {
            const int at = line.indexOf("tool  >");
            if (at < 0)
                continue;
            const QList<QByteArray> fields = line.mid(at + 7).simplified().split(' ');
            for (const QByteArray& f : fields) {
                if (!f.isEmpty())
                    received.push_back(static_cast<std::uint8_t>(f.toUInt(nullptr, 16)));
            }
        }
        std::vector<std::vector<std::uint8_t>> commands;
        for (std::size_t i = 0; i + 19 <= received.size(); ++i) {
            if (received[i] != 0x02)
                continue;
            commands.emplace_back(received.begin() + i + 1, received.begin() + i + 16);
            i += 18;
        }
        return commands;
    }

  private:
    QProcess process_;
    QString path_;
    QByteArray log_;
};

std::vector<std::uint8_t> Payload(std::initializer_list<std::uint8_t> bytes) {
    std::vector<std::uint8_t> p(bytes);
    p.resize(15, 0);
    return p;
}

TEST(EndToEnd, ProgramConnectsToCamsimAndReadsItsPage) {
    CamsimProcess camsim({"--set", "brightness=2"});
    ASSERT_FALSE(camsim.Path().isEmpty());

    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("CAMADJ_COM1", camsim.Path());
    env.insert("CAMADJ_COM2", "/nonexistent/com2");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    tool.setProcessEnvironment(env);
    tool.start(BinDir() + "/camadjust", {});
    ASSERT_TRUE(tool.waitForStarted(5000));

    ASSERT_TRUE(QTest::qWaitFor([&] { return !camsim.Commands().empty(); }, 10000));
    EXPECT_EQ(camsim.Commands().front(), Payload({0x31, 0x15, 0x02}));
    EXPECT_EQ(tool.state(), QProcess::Running);

    tool.terminate();
    ASSERT_TRUE(tool.waitForFinished(5000));
    // camsim serves on after the tool has gone, and ends when its standard input closes.
    EXPECT_EQ(camsim.Process().state(), QProcess::Running);
    camsim.Process().closeWriteChannel();
    ASSERT_TRUE(camsim.Process().waitForFinished(5000));
    EXPECT_EQ(camsim.Process().exitCode(), 0);
}

TEST(EndToEnd, OperatorReadsMovesPresetsAndExits) {
    CamsimProcess camsim({"--set", "sharpness=6", "--set", "preset.sharpness=2"});
    ASSERT_FALSE(camsim.Path().isEmpty());
    testsupport::WindowFixture f;
    f.PointPorts(camsim.Path().toStdString());
    app::Tvamof& w = f.Open(0);
    pages::Menu1Page& menu = w.Menu1();
    auto idle = [&] { return w.Trans().TransMode == 1 && !w.Link().CommandBusy; };

    ASSERT_TRUE(QTest::qWaitFor([&] { return w.Link().LinkState == 1 && idle(); }, 10000));
    EXPECT_EQ(w.StatusBar1().PanelText(3), QStringLiteral("CAMSIM-01"));
    EXPECT_EQ(menu.Bar_sharp->Position(), 6);

    menu.Bar_bright->setFocus();
    QTest::keyClick(menu.Bar_bright, Qt::Key_End);  // to the maximum, 8
    ASSERT_TRUE(QTest::qWaitFor([&] { return idle() && camsim.Commands().size() == 2; }, 5000));

    QTest::mouseClick(menu.menu1_preset, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return idle() && camsim.Commands().size() == 4; }, 5000));
    EXPECT_EQ(menu.Bar_sharp->Position(), 2);

    QTest::mouseClick(menu.menu1_save, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.isVisible(); }, 5000));
    EXPECT_FALSE(w.Comm1().IsOpen());

    const std::vector<std::vector<std::uint8_t>> expected = {
        Payload({0x31, 0x15, 0x02}), Payload({0x21, 0x10, 0x08}), Payload({0x21, 0x15, 0x01, 0x00}),
        Payload({0x31, 0x15, 0x02}), Payload({0x21, 0x39, 0x00}),
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return camsim.Commands().size() == 5; }, 5000));
    EXPECT_EQ(camsim.Commands(), expected);
    EXPECT_TRUE(f.dialogs.Calls().isEmpty());
}

}  // namespace
