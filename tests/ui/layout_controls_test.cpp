// The remaining controls and services: spin button arrows, status-bar panels, label and panel
// clicks, the controls' own visibility flag, progress bar and memo contents, timers, the busy
// cursor and the Japanese font.
#include <QApplication>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QLabel>
#include <QRawFont>
#include <QTest>
#include <QTextLayout>
#include <QToolButton>
#include <QWidget>

#include <gtest/gtest.h>

#include "ui/cursor.h"
#include "ui/font.h"
#include "ui/label.h"
#include "ui/memo.h"
#include "ui/panel.h"
#include "ui/progress_bar.h"
#include "ui/spin_button.h"
#include "ui/status_bar.h"
#include "ui/timer.h"

namespace {

class LayoutControls : public ::testing::Test {
  protected:
    void SetUp() override {
        window.resize(643, 479);
        window.show();
        // The test body starts only once the window is exposed, so the synthesized clicks and the
        // isVisible checks act on a mapped window.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    QWidget window;
};

TEST_F(LayoutControls, SpinButtonArrowsAreNamedAndRunTheirOwnHandlers) {
    ui::SpinButton spin(&window, "pwmspin", {100, 100, 16, 24});
    QList<QString> clicks;
    spin.OnUpClick = [&] { clicks.append("up"); };
    spin.OnDownClick = [&] { clicks.append("down"); };

    // Each arrow is found by its object name, the control's name plus ".up" or ".down", which is
    // also its accessible description for automation.
    auto* up = spin.findChild<QToolButton*>("pwmspin.up");
    auto* down = spin.findChild<QToolButton*>("pwmspin.down");
    ASSERT_NE(up, nullptr);
    ASSERT_NE(down, nullptr);
    EXPECT_EQ(up->accessibleDescription(), "pwmspin.up");
    EXPECT_EQ(down->accessibleDescription(), "pwmspin.down");
    EXPECT_EQ(up->accessibleName(), "up");
    EXPECT_EQ(down->accessibleName(), "down");
    EXPECT_LT(up->geometry().bottom(), down->geometry().top());  // up above down

    // Down is clicked before up, so the recorded order shows that each arrow ran its own handler
    // and not a shared one.
    QTest::mouseClick(down, Qt::LeftButton);
    QTest::mouseClick(up, Qt::LeftButton);
    EXPECT_EQ(clicks, (QList<QString>{"down", "up"}));
}

TEST_F(LayoutControls, StatusBarPanelsHaveTheirWidthsNamesAndTexts) {
    ui::StatusBar bar(&window, "StatusBar1", {0, 459, 643, 20}, {150, 200, 200, 40});
    ASSERT_EQ(bar.PanelCount(), 4);
    // Each left is the running sum of the earlier widths: 0, 150, 350 and 550. The last panel
    // takes the rest of the 643-pixel bar, 643 − 550 = 93, instead of its given 40.
    const int lefts[] = {0, 150, 350, 550};
    const int widths[] = {150, 200, 200, 93};  // the last panel reaches the right edge
    for (int i = 0; i < 4; ++i) {
        QLabel* panel = bar.findChild<QLabel*>(QStringLiteral("StatusBar1.%1").arg(i));
        ASSERT_EQ(panel, bar.Panel(i)) << i;
        EXPECT_EQ(panel->accessibleDescription(), QStringLiteral("StatusBar1.%1").arg(i));
        EXPECT_EQ(panel->geometry(), QRect(lefts[i], 0, widths[i], 20)) << i;
    }
    bar.SetPanelText(0, "Comm. Connecting");
    // Index 4 is one past the last of the four panels. The next checks expect this call to change
    // nothing and reading that index to give an empty string.
    bar.SetPanelText(4, "nowhere");
    EXPECT_EQ(bar.PanelText(0), "Comm. Connecting");
    EXPECT_EQ(bar.PanelText(4), "");
}

TEST_F(LayoutControls, LabelDoubleClickAndPanelClickRunTheirHandlers) {
    ui::Panel panel(&window, "Panel1", {4, 4, 213, 33});
    ui::Label title(&panel, "Label8", {3, 9, 200, 20}, "Camera");
    ui::Panel small(&window, "Panel5", {552, 48, 49, 17});
    int double_clicks = 0;
    int panel_clicks = 0;
    int small_clicks = 0;
    title.OnDblClick = [&] { ++double_clicks; };
    panel.OnClick = [&] { ++panel_clicks; };
    small.OnClick = [&] { ++small_clicks; };

    // Label8 sits inside Panel1, but the double click on it runs only the label's OnDblClick.
    QTest::mouseDClick(&title, Qt::LeftButton);
    EXPECT_EQ(double_clicks, 1);
    QTest::mouseClick(&small, Qt::LeftButton);
    QTest::mouseClick(&title, Qt::LeftButton);  // the label's click, not the panel's
    EXPECT_EQ(small_clicks, 1);
    // Panel1's count is still zero after the click on Label8 inside it, so a click on a child
    // label does not run its panel's OnClick.
    EXPECT_EQ(panel_clicks, 0);
    // The point (210, 30) lies inside Panel1's 213×33 area but right of and below Label8, which
    // covers x 3–202 and y 9–28. The click therefore lands on the panel itself.
    QTest::mouseClick(&panel, Qt::LeftButton, {}, {210, 30});
    EXPECT_EQ(panel_clicks, 1);

    title.SetCaption("        Camera Adjust Tool");  // leading blanks kept; the label grows
    EXPECT_EQ(title.Caption(), "        Camera Adjust Tool");
    // The label must be at least as wide as the advance of its new caption, leading blanks
    // included, so SetCaption widens it.
    EXPECT_GE(title.width(),
              QFontMetrics(title.font()).horizontalAdvance("        Camera Adjust Tool"));
}

// Visible() reports the control's own flag. Qt's isVisible() also needs every ancestor to be
// shown.
TEST_F(LayoutControls, VisibleIsTheControlsOwnFlagEvenOnAHiddenParent) {
    ui::Panel parent(&window, "Panelbase", {0, 0, 641, 457});
    ui::Label shown(&parent, "lblpass", {224, 16, 64, 16}, "Password");
    parent.SetVisible(false);
    // This label is created while its parent is hidden, yet its own flag still reads true.
    ui::Label later(&parent, "later", {0, 0, 10, 10}, "x");
    EXPECT_TRUE(shown.Visible());
    EXPECT_TRUE(later.Visible());
    shown.SetVisible(false);
    EXPECT_FALSE(shown.Visible());
    parent.SetVisible(true);
    // Once the parent is shown again, the label whose own flag was cleared stays hidden, while the
    // label made under the hidden parent appears.
    EXPECT_FALSE(shown.isVisible());
    EXPECT_TRUE(later.isVisible());  // made after its window was shown, still shown

    parent.SetEnabled(false);
    // Enabled() keeps the control's own flag, while isEnabled() follows the disabled parent.
    EXPECT_TRUE(later.Enabled());
    EXPECT_FALSE(later.isEnabled());
}

// A path too long for its panel keeps both ends, so the file name stays in view; the whole
// path is the tool tip and what a screen reader says. One that fits is drawn whole.
TEST_F(LayoutControls, FileNamePanelShortensALongPathInTheMiddle) {
    ui::Panel panel(&window, "Copyfname2", {16, 168, 257, 25}, "Copyfname");
    panel.SetAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    panel.SetElideMode(Qt::ElideMiddle);
    const QString path = QStringLiteral(
        "/home/technician/line3/cameras/2026-12-13/serial-0042/eeprom/dsp-image.dat");
    panel.SetCaption(path);
    const QString drawn = panel.DrawnCaption();
    // The elided text must fit the panel's contents rect when measured with the panel's own font.
    EXPECT_LE(panel.fontMetrics().horizontalAdvance(drawn), panel.contentsRect().width());
    EXPECT_TRUE(drawn.startsWith(QStringLiteral("/home/"))) << drawn.toStdString();
    EXPECT_TRUE(drawn.endsWith(QStringLiteral("/dsp-image.dat"))) << drawn.toStdString();
    // U+2026 is the ellipsis character that Qt's middle elision puts in place of the dropped part.
    EXPECT_TRUE(drawn.contains(QChar(0x2026))) << drawn.toStdString();
    EXPECT_EQ(panel.toolTip(), path);
    EXPECT_EQ(panel.accessibleName(), path);

    // A short caption fits the panel, so it is drawn unchanged and the tool tip follows it.
    panel.SetCaption(QStringLiteral("a.dat"));
    EXPECT_EQ(panel.DrawnCaption(), "a.dat");
    EXPECT_EQ(panel.toolTip(), "a.dat");
}

TEST_F(LayoutControls, ProgressBarPositionMovesToTheNearerEnd) {
    ui::ProgressBar bar(&window, "ProgressBar1", {0, 0, 200, 16});
    bar.SetMax(256);
    bar.SetPosition(64);
    EXPECT_EQ(bar.Position(), 64);
    // With a maximum of 256, the value 8192 clamps down to 256 and −1 clamps up to 0. The value 64
    // is inside the range and is kept.
    bar.SetPosition(8192);
    EXPECT_EQ(bar.Position(), 256);
    bar.SetPosition(-1);
    EXPECT_EQ(bar.Position(), 0);
}

TEST_F(LayoutControls, MemoHoldsLines) {
    ui::Memo memo(&window, "RdAdr", {0, 0, 60, 130}, {" +00", " +10"});
    EXPECT_EQ(memo.Lines(), (QStringList{" +00", " +10"}));
    // Clear drops the lines given at construction, and each Add then appends one line in order.
    memo.Clear();
    EXPECT_TRUE(memo.Lines().isEmpty());
    memo.Add("EE00");
    memo.Add("EE10");
    EXPECT_EQ(memo.Lines(), (QStringList{"EE00", "EE10"}));
}

TEST_F(LayoutControls, TimerTicksOnlyWhileEnabledWithANonZeroInterval) {
    ui::Timer timer(&window, "awc_Timer", 5);
    int ticks = 0;
    timer.OnTimer = [&] {
        ++ticks;
        timer.SetEnabled(false);  // as the handlers that stop their own timer do
    };
    // The timer starts disabled. Enabling it lets OnTimer run once, and the handler switches it
    // off again, so exactly one tick is counted.
    EXPECT_FALSE(timer.Enabled());
    timer.SetEnabled(true);
    // qWaitFor runs the event loop until the condition holds or its timeout passes; ASSERT stops
    // the test on a timeout.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks == 1; }));
    EXPECT_FALSE(timer.Enabled());

    // Interval 0 keeps it still: a second timer shows the loop kept running meanwhile.
    timer.SetInterval(0);
    timer.SetEnabled(true);
    // Three ticks of this witness show that the event loop ran long enough for the first timer to
    // have fired again had it been running.
    ui::Timer witness(&window, "witness", 20);
    int witness_ticks = 0;
    witness.OnTimer = [&] { ++witness_ticks; };
    witness.SetEnabled(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return witness_ticks >= 3; }));
    EXPECT_EQ(ticks, 1);
}

TEST(BusyCursor, IsAlwaysBalanced) {
    ui::NormalCursor();  // without a busy cursor: nothing to undo
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    ui::BusyCursor();
    ui::BusyCursor();
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // One NormalCursor after two BusyCursor calls leaves no override cursor, so the busy calls do
    // not stack the way Qt's own override stack does. The call that follows, with no busy cursor
    // set, also leaves none.
    ui::NormalCursor();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    ui::NormalCursor();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// Each character of a Japanese item text must be drawn by some font of the application font's
// fallback chain.
TEST(ApplicationFont, RendersKatakanaAndKanji) {
    // The application font is saved here and restored at the end, so later tests in the same
    // process get the original font back.
    const QFont saved = QApplication::font();
    ui::ApplyApplicationLook(*qApp);
    const QString text = QStringLiteral("05 DSP ﾌｨﾙﾀ オープンエラー 設定");
    QTextLayout layout(text, QApplication::font());
    // Laying out one line over the whole text yields glyph runs, one for each font the fallback
    // chain picked.
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    int glyphs = 0;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        for (quint32 index : run.glyphIndexes()) {
            // Glyph index 0 is a font's missing-glyph glyph, so a zero means the run's font could
            // not draw that character.
            EXPECT_NE(index, 0u) << run.rawFont().familyName().toStdString();
            ++glyphs;
        }
    }
    // The text has four blanks (after "05", "DSP", "ﾌｨﾙﾀ" and "エラー"), so up to four characters may
    // lack a counted glyph.
    EXPECT_GE(glyphs, text.size() - 4);  // blanks may share no glyph run
    QStringList families;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        families.append(run.rawFont().familyName());
    }
    // The test passes if either IPA Gothic family drew at least one run, which means the Japanese
    // characters reached a font that holds them.
    EXPECT_TRUE(families.contains("IPAPGothic") || families.contains("IPAGothic"))
        << families.join(", ").toStdString();
    QApplication::setFont(saved);
}

}  // namespace
