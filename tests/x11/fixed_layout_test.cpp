// The window keeps its designed layout whatever the desktop asks of fonts and scale: every tab
// of each layout in view with its whole caption, no caption of a control cut, the window at its
// designed size. Run as it is, with QT_SCALE_FACTOR 1.5 and 2, and under a 12 pt desktop font.
#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTabBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <string>

#include "app/layout.h"
#include "tests/app/window_fixture.h"
#include "ui/page_control.h"

namespace {

class FixedLayoutTest : public ::testing::TestWithParam<int>, public testsupport::WindowFixture {};

// The room a caption needs beside what a control draws around it.
int Needed(QWidget* control, const QString& text) {
    const int advance = control->fontMetrics().horizontalAdvance(text.trimmed());
    QStyle* style = control->style();
    if (qobject_cast<QRadioButton*>(control))
        return advance + style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth) +
               style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing);
    if (qobject_cast<QCheckBox*>(control))
        return advance + style->pixelMetric(QStyle::PM_IndicatorWidth) +
               style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing);
    if (qobject_cast<QPushButton*>(control))
        return advance + 2 * style->pixelMetric(QStyle::PM_ButtonMargin);
    return advance;
}

// Controls on show whose caption does not fit them, with what they need and have.
std::string Cut(QWidget* window) {
    std::string cut;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisible())
            continue;
        QString text;
        if (auto* label = qobject_cast<QLabel*>(w))
            text = label->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            text = button->text();
        else if (auto* group = qobject_cast<QGroupBox*>(w))
            text = group->title();
        if (text.trimmed().isEmpty())
            continue;
        const int needed = Needed(w, text);
        if (needed > w->width()) {
            cut += " " + w->objectName().toStdString() + " '" + text.toStdString() + "' " +
                   std::to_string(needed) + ">" + std::to_string(w->width());
        }
    }
    return cut;
}

TEST_P(FixedLayoutTest, EveryTabInViewAndNoCaptionCut) {
    PointPorts({});
    app::Tvamof& w = Open(GetParam());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w, 20000));
    EXPECT_EQ(QApplication::font().pixelSize(), 12);
    QTabBar* tabs = w.PageControl1().tabBar();
    for (QToolButton* scroll : tabs->findChildren<QToolButton*>())
        EXPECT_FALSE(scroll->isVisible()) << "the tab bar scrolls";
    for (int page = 0; page < tabs->count(); ++page) {
        if (!tabs->isTabVisible(page))
            continue;
        const QRect tab = tabs->tabRect(page);
        EXPECT_TRUE(tabs->rect().contains(tab)) << tabs->tabText(page).toStdString();
        EXPECT_GE(tab.width(), tabs->fontMetrics().horizontalAdvance(tabs->tabText(page)))
            << tabs->tabText(page).toStdString();
    }
    for (int page = 0; page < w.PageControl1().PageCount(); ++page) {
        if (!w.PageControl1().TabVisible(page))
            continue;
        w.SetActivePage(page);
        EXPECT_EQ(Cut(&w), "") << "page " << page;
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, FixedLayoutTest,
                         ::testing::Values(app::kModeApplication, app::kModeAdjust, app::kModeDebug,
                                           app::kModeNone));

}  // namespace
