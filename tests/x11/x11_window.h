// The real main window with the real dialogs on the test's own X11 desktop, against the virtual
// camera; keys and clicks go through the X server (xdotool), as the operator's do.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <functional>
#include <vector>

#include "tests/app/camera_fixture.h"
#include "ui/focus_guard.h"
#include "ui/qt_dialogs.h"

namespace testsupport {

// Counts the key releases the application has seen, so a test waits for its key to arrive.
class KeySpy : public QObject {
  public:
    KeySpy() { qApp->installEventFilter(this); }
    int Releases() const { return releases_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A release no widget takes goes on to the parents: counted once, by its time.
        if (event->type() == QEvent::KeyRelease && watched->isWidgetType()) {
            const auto time = static_cast<QKeyEvent*>(event)->timestamp();
            if (time != last_) {
                last_ = time;
                ++releases_;
            }
        }
        return false;
    }

  private:
    int releases_ = 0;
    quint64 last_ = 0;
};

class X11WindowFixture : public CameraWindowFixture {
  public:
    X11WindowFixture() {
        QObject::connect(qApp, &QApplication::focusChanged, &focus_log_,
                         [this](QWidget*, QWidget* now) {
                             if (now != nullptr)
                                 focused.push_back(now);
                         });
    }
    ~X11WindowFixture() { window.reset(); }  // before the dialogs it uses

    // The window on the camera, active, linked and idle.
    app::Tvamof& OpenOnCamera(int mode, app::Intervals intervals = UnhurriedIntervals()) {
        StartCamera();
        window = std::make_unique<app::Tvamof>(mode, real_dialogs, devices, intervals);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get(), 20000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return Idle(); }, 10000)) << Diagnosis();
        return *window;
    }

    // Keys as xdotool names them ("Tab", "space", "shift+Tab"), typed one after the other into
    // whatever window has the X input focus; returns once the application has seen them.
    void Keys(const QStringList& keys) {
        const int before = spy_.Releases();
        QProcess::execute(
            QStringLiteral("xdotool"),
            QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("30")} +
                keys);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return spy_.Releases() >= before + static_cast<int>(keys.size()); }, 10000));
    }
    void Type(const QString& text) {
        QProcess::execute(
            QStringLiteral("xdotool"),
            {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("10"), text});
    }
    // A click (or `clicks` in a row) in the middle of `control`, through the X server.
    void Click(QWidget* control, int clicks = 1) {
        const QPoint at = control->mapToGlobal(control->rect().center());
        QProcess::execute(
            QStringLiteral("xdotool"),
            {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
             QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(clicks),
             QStringLiteral("--delay"), QStringLiteral("80"), QStringLiteral("1")});
    }

    // Once a modal dialog of kind Dialog is open and active, `act` runs. The dialog runs inside
    // the handler that opened it, so `act` runs from a timer of the dialog's event loop.
    template <class Dialog>
    void WhenOpen(std::function<void()> act) {
        auto* poll = new QTimer(&answerer_);
        QObject::connect(poll, &QTimer::timeout, poll, [poll, act = std::move(act)] {
            auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr || QApplication::activeWindow() != dialog)
                return;
            poll->stop();
            poll->deleteLater();
            act();
        });
        poll->start(50);
    }
    // Keys as Keys() takes them, into whatever has the X input focus, without waiting.
    static void Press(const QStringList& keys) {
        QProcess::execute(QStringLiteral("xdotool"), QStringList{QStringLiteral("key")} + keys);
    }
    // Answers the next file dialog with `path` and Return.
    void AnswerFileDialog(const QString& path) {
        WhenOpen<QFileDialog>([this, path] {
            Type(path);
            Press({QStringLiteral("Return")});
        });
    }

    // The controls that got the focus since `from` and act on Space, Return or an arrow.
    std::vector<std::string> ActingFocused(std::size_t from = 0) const {
        std::vector<std::string> names;
        for (std::size_t i = from; i < focused.size(); ++i) {
            if (focused[i] != nullptr && ui::FocusGuard::Acts(focused[i]))
                names.push_back(focused[i]->objectName().toStdString());
        }
        return names;
    }

    ui::QtDialogs real_dialogs{nullptr};
    std::vector<QPointer<QWidget>> focused;  // every control that got the focus, in order

  private:
    QObject answerer_;
    QObject focus_log_;
    KeySpy spy_;
};

}  // namespace testsupport
