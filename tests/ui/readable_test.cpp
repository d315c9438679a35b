// Readable text: every kind of control the pages use draws its text at 4.5:1 or better against
// the pixels beside it, enabled and disabled, with the application's own palette: a label, an
// edit box (its text and a selection in it), a button, a check box, a progress bar's count over
// the filled chunk and over the groove, and a box with a background of its own (the silver of
// the RAM dump's row addresses). A disabled text still differs from an enabled one.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QWidget>

#include <gtest/gtest.h>

#include "tests/support/text_contrast.h"
#include "ui/font.h"
#include "ui/readable.h"

namespace {

TEST(Readable, ContrastRunsFromOneToTwentyOne) {
    EXPECT_DOUBLE_EQ(ui::Contrast(Qt::black, Qt::black), 1.0);
    EXPECT_NEAR(ui::Contrast(Qt::black, Qt::white), 21.0, 1e-9);
    EXPECT_NEAR(ui::Contrast(QColor(0xBE, 0xBE, 0xBE), QColor(0xC0, 0xC0, 0xC0)), 1.02, 0.01);
}

class ReadableControls : public ::testing::TestWithParam<bool> {
  protected:
    ReadableControls() {
        ui::ApplyApplicationLook(*qApp);
        window.resize(400, 260);
        label.setGeometry(8, 8, 120, 20);
        edit.setGeometry(8, 36, 120, 24);
        edit.setSelection(0, 3);  // "REA" in the selection's colours, "DY" in the box's
        button.setGeometry(8, 68, 120, 32);
        check.setGeometry(8, 108, 120, 22);
        // The count in the middle: "5" over the filled chunk, "0%" over the groove.
        progress.setGeometry(8, 140, 300, 22);
        progress.setRange(0, 100);
        progress.setValue(50);
        progress.setTextVisible(true);
        progress.setAlignment(Qt::AlignCenter);
        rows.setGeometry(8, 170, 120, 60);
        ui::SetBackground(&rows, QPalette::Base, QColor(0xC0, 0xC0, 0xC0));
        window.show();
        window.setEnabled(GetParam());
    }

    QWidget window;
    QLabel label{QStringLiteral("Odd Even"), &window};
    QLineEdit edit{QStringLiteral("READY"), &window};
    QPushButton button{QStringLiteral("Read"), &window};
    QCheckBox check{QStringLiteral("KF_FIX"), &window};
    QProgressBar progress{&window};
    QPlainTextEdit rows{QStringLiteral("EE00\nEE10"), &window};
};

TEST_P(ReadableControls, EveryTextReadsAgainstThePixelsBesideIt) {
    for (QWidget* control :
         std::initializer_list<QWidget*>{&label, &edit, &button, &check, &progress, &rows}) {
        const auto contrast = testsupport::TextContrast(control);
        ASSERT_TRUE(contrast.has_value()) << control->metaObject()->className();
        EXPECT_GE(*contrast, ui::kReadableContrast) << control->metaObject()->className();
    }
}

INSTANTIATE_TEST_SUITE_P(EnabledAndDisabled, ReadableControls, ::testing::Bool());

TEST(Readable, DisabledTextStillLooksDisabled) {
    const QPalette p = ui::ReadablePalette(QApplication::style()->standardPalette());
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        EXPECT_NE(p.color(QPalette::Disabled, role), p.color(QPalette::Active, role)) << role;
    }
}

}  // namespace
