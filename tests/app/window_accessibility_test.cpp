// What a screen reader says of each control: its own caption, or the caption of the label
// beside it, never the caption of the group it sits in; and its name as description.
#include <QAccessible>
#include <QGroupBox>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "pages/data_copy_group.h"
#include "tests/app/window_fixture.h"
#include "ui/label.h"
#include "ui/panel.h"

namespace {

QString AccessibleName(QWidget* widget) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
    return iface == nullptr ? QStringLiteral("<no interface>") : iface->text(QAccessible::Name);
}

class WindowAccessibilityTest : public ::testing::Test, public testsupport::WindowFixture {
  protected:
    WindowAccessibilityTest() {
        PointPorts({});
        Open(app::kModeNone);  // every page of the layout
    }
    QWidget* Control(const char* name) {
        return window->findChild<QWidget*>(QString::fromLatin1(name));
    }
};

// The controls without a caption of their own, with the name the operator reads beside them.
TEST_F(WindowAccessibilityTest, ControlsWithoutACaptionAreNamedByTheLabelBesideThem) {
    const std::map<std::string, std::string> expected = {
        // CCD Defect: the read-outs by row and column, the cursor position.
        {"read_x_odd", "X Odd"},
        {"read_y_odd", "Y Odd"},
        {"kizu_peek_odd", "Peek Odd"},
        {"read_x_evn", "X Even"},
        {"read_y_evn", "Y Even"},
        {"kizu_peek_evn", "Peek Even"},
        {"kizu_ax", "Cursor X"},
        {"kizu_ay", "Cursor Y"},
        // Adjust.
        {"pwm_ref", "Offset"},
        {"pwmspin", "Offset"},
        {"rg_delay", "RG Delay"},
        {"SpinButton1", "RG Delay"},
        {"rg_width", "RG Width"},
        {"SpinButton2", "RG Width"},
        {"shp_delay", "SHP Delay"},
        {"SpinButton3", "SHP Delay"},
        {"shd_delay", "SHD Delay"},
        {"SpinButton4", "SHD Delay"},
        // Debug.
        {"DspAdr", "Address"},
        {"DspData", "Data"},
        {"DspDatSpin", "Data"},
        {"DspRadix", "Mask"},
        {"eepadr", "Address"},
        {"eepadrspin", "Address"},
        {"Eepdata", "Data"},
        {"SpinEepdat", "Data"},
        {"mepadr", "Address"},
        {"mepadrspin", "Address"},
        {"mepdata", "Data"},
        {"SpinMepdat", "Data"},
        {"SendBuffer", "SendBuffer"},
        // The copies: progress bars by their (still empty) direction label, so by their name.
        {"ProgressBar1", "ProgressBar1"},
        {"ProgressBar3", "ProgressBar3"},
        {"mep_ProgressBar", "mep_ProgressBar"},
        // RAM Display.
        {"ramAdr", "Address"},
        {"SpinRamAdr", "Address"},
        {"RamCount", "Size"},
        {"spinRamcount", "Size"},
        {"ramAdrwr", "Address"},
        {"SpinRamAdrwr", "Address"},
        {"ram_send_buff", "Data"},
        {"RdAdr", "RdAdr"},
        {"Memo1", "Memo1"},
        // Menu1 and Menu2: a bar's caption is the group it fills.
        {"Bar_bright", "BRIGHTNESS"},
        {"Bar_color", "CHROMA"},
        {"Bar_tint", "TINT"},
        {"Bar_sharp", "SHARPNESS"},
        {"shut_sel", "Shutter Speed"},
        {"Bar_blc", "BLC Level"},
        {"Bar_phase", "Phase Level"},
        {"Bar_zoom", "Zoom Level"},
        // The window.
        {"password", "Password"},
    };
    for (const auto& [name, accessible] : expected) {
        QWidget* widget = Control(name.c_str());
        ASSERT_NE(widget, nullptr) << name;
        EXPECT_EQ(AccessibleName(widget).toStdString(), accessible) << name;
    }
}

// Every control of every page: its description is its name, and its accessible name is never
// the caption of the group box around it, except for a bar that the group captions alone.
TEST_F(WindowAccessibilityTest, NoControlIsNamedAfterItsGroup) {
    const QStringList captioned_by_group = {"Bar_bright", "Bar_color", "Bar_tint",  "Bar_sharp",
                                            "shut_sel",   "Bar_blc",   "Bar_phase", "Bar_zoom"};
    int checked = 0;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (widget->accessibleDescription().isEmpty())
            continue;  // Qt's own parts of a control
        EXPECT_EQ(widget->accessibleDescription(), widget->objectName());
        const auto* group = qobject_cast<QGroupBox*>(widget->parentWidget());
        if (group == nullptr || group->title().isEmpty() ||
            captioned_by_group.contains(widget->objectName()))
            continue;
        ++checked;
        EXPECT_NE(AccessibleName(widget).trimmed(), group->title().trimmed())
            << widget->objectName().toStdString() << " in " << group->title().toStdString();
    }
    EXPECT_GT(checked, 100);
}

// Names that follow the captions: a progress bar takes the direction shown beside it, an
// empty label says nothing rather than its group's caption, and the file name panel while
// empty is named by its label.
TEST_F(WindowAccessibilityTest, NamesFollowTheCaptionsBesideThem) {
    pages::DataCopyGroup& group = window->DataCopy();
    EXPECT_EQ(AccessibleName(group.Label22), "");
    group.Label22->SetCaption(QStringLiteral("Camera->PC"));
    EXPECT_EQ(AccessibleName(group.ProgressBar1), "Camera->PC");
    EXPECT_EQ(AccessibleName(group.Label22), "Camera->PC");

    EXPECT_EQ(AccessibleName(group.Copyfname), "Copyfname");
    group.Copyfname->SetCaption({});
    EXPECT_EQ(AccessibleName(group.Copyfname), "File Name");
    group.Copyfname->SetCaption(QStringLiteral("/tmp/a.dat"));
    EXPECT_EQ(AccessibleName(group.Copyfname), "/tmp/a.dat");
}

}  // namespace
