// Dialogs: the standard error box's full-stop rule (in the text Qt shows and in the scripted
// record), the filter conversion, the scripted answers, and a held box that keeps its caller
// waiting while the event loop goes on.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "ui/qt_dialogs.h"
#include "ui/scripted_dialogs.h"

namespace {

using Kind = ui::ScriptedDialogs::Kind;

struct FullStopCase {
    const char16_t* message;
    const char16_t* shown;
};

TEST(ErrorBoxText, AddsAFullStopOnlyAfterACharacterSortingAfterTheDot) {
    const FullStopCase cases[] = {
        {u"オープンエラー ErrorCode = -1", u"オープンエラー ErrorCode = -1."},
        {u"File not found", u"File not found."},
        {u"Disk full.", u"Disk full."},  // '.' itself
        {u"Busy ", u"Busy "},            // a blank sorts before '.'
        {u"rate -", u"rate -"},          // so does '-'
        {u"value /", u"value /."},       // '/' sorts after '.'
        {u"", u""},
    };
    for (const auto& c : cases) {
        const QString message = QString::fromUtf16(c.message);
        EXPECT_EQ(ui::ErrorBoxText(message), QString::fromUtf16(c.shown)) << message.toStdString();
    }
}

TEST(QtFileFilter, TurnsDescriptionPatternPairsIntoQtFilters) {
    EXPECT_EQ(ui::QtFileFilter(QStringLiteral("データ(*.dat)|*.dat|すべてのファイル|*.*")),
              QStringLiteral("データ(*.dat) (*.dat);;すべてのファイル (*.*)"));
    EXPECT_EQ(ui::QtFileFilter("Text|*.txt;*.log"), "Text (*.txt *.log)");
    EXPECT_EQ(ui::QtFileFilter("odd"), "");
}

// The file type list as the operator sees it in Qt's dialog, for opening and for saving; the
// entry chosen still filters by its patterns.
TEST(QtDialogsTest, FileDialogsListTheFilterEntriesAsGiven) {
    ui::QtDialogs dialogs(nullptr);
    const QString filter = QStringLiteral("データ(*.dat)|*.dat|すべてのファイル|*.*");
    for (const bool save : {false, true}) {
        SCOPED_TRACE(save ? "save" : "open");
        QStringList shown;
        QStringList applied;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            ASSERT_NE(types, nullptr);
            for (int i = 0; i < types->count(); ++i)
                shown.append(types->itemText(i));
            applied = dialog->nameFilters();
            dialog->reject();
        });
        EXPECT_EQ(save ? dialogs.SaveFile(filter, "*.dat") : dialogs.OpenFile(filter, "*.dat"), "");
        EXPECT_EQ(shown.join(u'|').toStdString(), "データ(*.dat)|すべてのファイル");
        EXPECT_EQ(applied.join(u'|').toStdString(), "データ(*.dat) (*.dat)|すべてのファイル (*.*)");
    }
}

// What the box QtDialogs showed.
struct ShownBox {
    QString name, title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0;
};

TEST(QtDialogsTest, ErrorBoxShowsTheStandardTitleIconAndText) {
    ui::QtDialogs dialogs(nullptr);
    ShownBox shown;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        shown = {box->objectName(), box->windowTitle(), box->text(), box->icon(),
                 static_cast<int>(box->buttons().size())};
        box->button(QMessageBox::Ok)->click();
    });
    dialogs.ErrorBox(QStringLiteral("オープンエラー ErrorCode = -1"));
    EXPECT_EQ(shown.name, "ErrorBox");
    EXPECT_EQ(shown.title, "Camera Adjust");
    EXPECT_EQ(shown.text, QStringLiteral("オープンエラー ErrorCode = -1."));
    EXPECT_EQ(shown.icon, QMessageBox::Critical);
    EXPECT_EQ(shown.buttons, 1);
}

TEST(QtDialogsTest, ConfirmAnswersTheButtonPressed) {
    ui::QtDialogs dialogs(nullptr);
    for (auto [press, expected] : {std::pair{QMessageBox::Yes, true}, {QMessageBox::No, false}}) {
        QTimer::singleShot(0, [press] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->windowTitle(), "Confirm");
            EXPECT_EQ(box->buttons().size(), 2);
            box->button(press)->click();
        });
        EXPECT_EQ(dialogs.Confirm("Do you really want to over write a.dat?", "Confirm"), expected);
    }
}

// The overwrite question replaces a file only on a deliberate Yes: Return and Escape answer No,
// Yes takes Tab to it and Space (or the mouse, above).
TEST(QtDialogsTest, ConfirmAnswersNoToReturnAndEscape) {
    ui::QtDialogs dialogs(nullptr);
    const std::pair<std::vector<Qt::Key>, bool> cases[] = {
        {{Qt::Key_Return}, false},
        {{Qt::Key_Enter}, false},
        {{Qt::Key_Escape}, false},
        {{Qt::Key_Tab, Qt::Key_Space}, true},
    };
    for (const auto& [keys, expected] : cases) {
        QTimer::singleShot(0, [keys = keys] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            ASSERT_TRUE(QTest::qWaitForWindowActive(box));
            EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
            for (Qt::Key key : keys) {
                QWidget* focus = QApplication::focusWidget();
                QTest::keyClick(focus != nullptr ? focus : box, key);
            }
        });
        EXPECT_EQ(dialogs.Confirm("Do you really want to over write a.dat?", "Confirm"), expected)
            << keys.size() << " keys, the first " << keys.front();
    }
}

// The program's end closes the boxes still open, innermost and outer alike, and every box
// asked for afterwards returns at once: Confirm with No, a file dialog cancelled.
TEST(QtDialogsTest, CloseAllEndsEveryOpenBoxAndTheOnesAfter) {
    ui::QtDialogs dialogs(nullptr);
    QStringList events;
    QObject scope;
    QTimer::singleShot(5000, &scope, [] {  // should CloseAll fail: no hang, a failure
        while (auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            box->reject();
    });
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(0, [&] {
            events.append("both open");
            dialogs.CloseAll();
        });
        EXPECT_FALSE(dialogs.Confirm("inner", "Confirm"));
        events.append("inner returned");
    });
    dialogs.ErrorBox("outer");
    events.append("outer returned");
    EXPECT_EQ(events, (QStringList{"both open", "inner returned", "outer returned"}));

    EXPECT_FALSE(dialogs.Confirm("after the end", "Confirm"));
    EXPECT_EQ(dialogs.OpenFile("Data|*.dat", "*.dat"), "");
    dialogs.Message("after the end", "Comm.ERR");
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(ScriptedDialogsTest, RecordsEveryCallAndAnswersFromItsQueues) {
    ui::ScriptedDialogs dialogs;
    dialogs.QueueConfirm(false);
    dialogs.QueueFileName("/tmp/a.dat");
    dialogs.Message(" Error ", "ERR");
    dialogs.ErrorBox(QStringLiteral("オープンエラー ErrorCode = -1"));
    EXPECT_FALSE(dialogs.Confirm("Do you really want to over write a.dat?", "Confirm"));
    EXPECT_TRUE(dialogs.Confirm("again?", "Confirm"));  // the default once the queue is empty
    EXPECT_EQ(dialogs.SaveFile("データ(*.dat)|*.dat", "*.dat"), "/tmp/a.dat");
    EXPECT_EQ(dialogs.OpenFile("データ(*.dat)|*.dat", "*.dat"), "");  // cancelled

    const auto& calls = dialogs.Calls();
    ASSERT_EQ(calls.size(), 6);
    EXPECT_EQ(calls[0].kind, Kind::Message);
    EXPECT_EQ(calls[0].text, " Error ");
    EXPECT_EQ(calls[0].title, "ERR");
    EXPECT_EQ(calls[1].kind, Kind::ErrorBox);
    EXPECT_EQ(calls[1].text, QStringLiteral("オープンエラー ErrorCode = -1."));
    EXPECT_EQ(calls[1].title, "Camera Adjust");
    EXPECT_EQ(calls[2].answer, "No");
    EXPECT_EQ(calls[3].answer, "Yes");
    EXPECT_EQ(calls[4].kind, Kind::SaveFile);
    EXPECT_EQ(calls[4].text, "*.dat");
    EXPECT_EQ(calls[4].title, "データ(*.dat)|*.dat");
    EXPECT_EQ(calls[5].kind, Kind::OpenFile);
}

// While a held box is open, work queued to the event loop runs (as under a real modal box),
// and the handler that showed the box resumes only after the release.
TEST(ScriptedDialogsTest, HeldBoxSpinsANestedLoopUntilReleased) {
    ui::ScriptedDialogs dialogs;
    QStringList events;
    bool queued_ran_while_open = false;
    dialogs.HoldNextBox([&] {
        events.append("box open");
        QTimer::singleShot(0, [&] {
            queued_ran_while_open = dialogs.BoxOpen();
            events.append("queued work");
            dialogs.Release();
        });
    });
    dialogs.Message(" Error ", "ERR");
    events.append("handler resumed");
    EXPECT_TRUE(queued_ran_while_open);
    EXPECT_FALSE(dialogs.BoxOpen());
    EXPECT_EQ(events, (QStringList{"box open", "queued work", "handler resumed"}));

    dialogs.Message("next", "not held");  // the hold was for one box only
    EXPECT_EQ(dialogs.Calls().size(), 2);
}

TEST(ScriptedDialogsTest, WhileNextBoxOpenWaitsForABoxShownByLaterWork) {
    ui::ScriptedDialogs dialogs;
    QStringList events;
    QTimer::singleShot(5, [&] {
        events.append("handler starts");
        dialogs.ErrorBox("port closed");
        events.append("handler ends");
    });
    const bool opened = dialogs.WhileNextBoxOpen(
        [&] { events.append(dialogs.BoxOpen() ? "looked while open" : "not open"); });
    EXPECT_TRUE(opened);
    EXPECT_EQ(events, (QStringList{"handler starts", "looked while open", "handler ends"}));

    EXPECT_FALSE(dialogs.WhileNextBoxOpen([] {}, 20));  // no box comes
    dialogs.Message("not held", "");
    EXPECT_FALSE(dialogs.BoxOpen());
}

}  // namespace
