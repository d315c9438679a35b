// Readable palettes: every text colour keeps 4.5:1 against its background in every group, a
// disabled text still differs from an enabled one, and a background of its own (the silver of
// the RAM dump's row addresses) keeps its text readable too.
#include <QPalette>
#include <QPlainTextEdit>
#include <QWidget>

#include <gtest/gtest.h>

#include "ui/readable.h"

namespace {

constexpr std::pair<QPalette::ColorRole, QPalette::ColorRole> kTextOn[] = {
    {QPalette::WindowText, QPalette::Window},
    {QPalette::Text, QPalette::Base},
    {QPalette::ButtonText, QPalette::Button},
};

TEST(Readable, ContrastRunsFromOneToTwentyOne) {
    EXPECT_DOUBLE_EQ(ui::Contrast(Qt::black, Qt::black), 1.0);
    EXPECT_NEAR(ui::Contrast(Qt::black, Qt::white), 21.0, 1e-9);
    EXPECT_NEAR(ui::Contrast(QColor(0xBE, 0xBE, 0xBE), QColor(0xC0, 0xC0, 0xC0)), 1.02, 0.01);
}

TEST(Readable, DisabledTextIsReadableAndStillLooksDisabled) {
    QPalette qt;  // the style's own: disabled text #BEBEBE
    qt.setColor(QPalette::Disabled, QPalette::Text, QColor(0xBE, 0xBE, 0xBE));
    qt.setColor(QPalette::Disabled, QPalette::Base, QColor(0xEF, 0xEF, 0xEF));
    const QPalette readable = ui::ReadablePalette(qt);
    for (const auto& [text, background] : kTextOn) {
        for (QPalette::ColorGroup group :
             {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            EXPECT_GE(ui::Contrast(readable.color(group, text), readable.color(group, background)),
                      ui::kReadableContrast)
                << group << " " << text;
        }
        EXPECT_NE(readable.color(QPalette::Disabled, text), readable.color(QPalette::Active, text))
            << text;
    }
}

TEST(Readable, OwnBackgroundKeepsItsTextReadable) {
    QWidget window;
    window.setPalette(ui::ReadablePalette(window.palette()));
    QPlainTextEdit rows(&window);
    ui::SetBackground(&rows, QPalette::Base, QColor(0xC0, 0xC0, 0xC0));
    window.setEnabled(false);
    const QPalette& p = rows.palette();
    EXPECT_EQ(p.color(QPalette::Disabled, QPalette::Base), QColor(0xC0, 0xC0, 0xC0));
    EXPECT_GE(ui::Contrast(p.color(QPalette::Disabled, QPalette::Text),
                           p.color(QPalette::Disabled, QPalette::Base)),
              ui::kReadableContrast);
}

}  // namespace
