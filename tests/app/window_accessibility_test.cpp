// What a screen reader says of each control: its own caption, or the caption of the label
// beside it, never the caption of the group it sits in; and its name as description.
#include <QAccessible>
#include <QGroupBox>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/layout.h"
#include "pages/data_copy_group.h"
#include "pages/data_write.h"
#include "tests/app/window_fixture.h"
#include "ui/label.h"
#include "ui/page_control.h"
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
        {"SendBuffer", "Command to send"},
        // The copies: progress bars while their direction label is still empty.
        {"ProgressBar1", "Copy progress"},
        {"ProgressBar3", "Copy progress"},
        {"mep_ProgressBar", "Copy progress"},
        // RAM Display.
        {"ramAdr", "Address"},
        {"SpinRamAdr", "Address"},
        {"RamCount", "Size"},
        {"spinRamcount", "Size"},
        {"ramAdrwr", "Address"},
        {"SpinRamAdrwr", "Address"},
        {"ram_send_buff", "Data"},
        {"RdAdr", "Row addresses"},
        {"Memo1", "RAM dump"},
        // Menu1 and Menu2: a bar's caption is the group it fills.
        {"Bar_bright", "BRIGHTNESS"},
        {"Bar_color", "CHROMA"},
        {"Bar_tint", "TINT"},
        {"Bar_sharp", "SHARPNESS"},
        {"shut_sel", "Shutter Speed"},
        {"Bar_blc", "BLC Level"},
        {"Bar_phase", "Phase Level"},
        {"Bar_zoom", "Zoom Level"},
        // The window and the panels that hold the pages' controls.
        {"password", "Password"},
        {"Panelbase", "Camera Adjust"},
        {"Panel1", "Title"},
        {"Panel3", "Data Write page"},
        {"Panel7", "DSP EEPROM copy"},
        {"mep_panel", "MPU EEPROM copy"},
        {"Panel8", "Adjust page"},
        // The window's Exit and a menu page's, which has the camera store its settings first.
        {"Exitbtn", "Exit: close the program"},
        {"menu1_save", "Exit: the camera stores the settings, then the program closes"},
        {"menu2_save", "Exit: the camera stores the settings, then the program closes"},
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
    EXPECT_EQ(AccessibleName(group.ProgressBar1), "Camera->PC progress");
    EXPECT_EQ(AccessibleName(group.Label22), "Camera->PC");

    EXPECT_EQ(AccessibleName(group.Copyfname), "Copyfname");
    group.Copyfname->SetCaption({});
    EXPECT_EQ(AccessibleName(group.Copyfname), "File Name");
    group.Copyfname->SetCaption(QStringLiteral("/tmp/a.dat"));
    EXPECT_EQ(AccessibleName(group.Copyfname), "/tmp/a.dat");
    // Each file panel keeps a long path's file name in view, the whole path in its tool tip.
    const QString path = QStringLiteral("/srv/line3/cameras/2026-12-13/serial-0042/dsp-image.dat");
    for (ui::Panel* panel :
         {group.Copyfname, window->DataWrite().Copyfname2, window->DataWrite().mep_copyfname}) {
        panel->SetCaption(path);
        EXPECT_TRUE(panel->DrawnCaption().endsWith(QStringLiteral("/dsp-image.dat")))
            << panel->DrawnCaption().toStdString();
        EXPECT_NE(panel->DrawnCaption(), path);
        EXPECT_EQ(panel->toolTip(), path);
        EXPECT_EQ(AccessibleName(panel), path);
    }
}

// The tree a screen reader walks, from the window down, in each layout: the tabs the layout
// shows and their pages, nothing of a hidden tab; every control on show named in words, not by
// its identifier (which stays its description).
class AccessibleTreeTest : public ::testing::TestWithParam<int>, public testsupport::WindowFixture {
  protected:
    void Walk(QAccessibleInterface* node, int depth = 0) {
        ASSERT_LT(depth, 40);
        for (int i = 0; i < node->childCount(); ++i) {
            QAccessibleInterface* child = node->child(i);
            ASSERT_NE(child, nullptr) << "child " << i << " of " << Said(node);
            EXPECT_EQ(node->indexOfChild(child), i) << Said(child);
            if (child->role() == QAccessible::PageTab)
                tabs.push_back(Said(child));
            if (auto* widget = qobject_cast<QWidget*>(child->object())) {
                widgets.insert(widget);
                // Qt's own parts of a control carry no description.
                if (!child->state().invisible && !widget->accessibleDescription().isEmpty() &&
                    child->text(QAccessible::Name) == widget->accessibleDescription())
                    named_by_identifier.push_back(Said(child));
            }
            Walk(child, depth + 1);
        }
    }
    static std::string Said(QAccessibleInterface* node) {
        return node->text(QAccessible::Name).toStdString() + " (" +
               node->text(QAccessible::Description).toStdString() + ")";
    }

    std::vector<std::string> tabs;
    std::vector<std::string> named_by_identifier;
    std::set<QWidget*> widgets;
};

TEST_P(AccessibleTreeTest, HiddenTabsAreAbsentAndEveryControlIsNamedInWords) {
    PointPorts({});
    app::Tvamof& w = Open(GetParam());
    const app::ModeLayout layout =
        GetParam() == app::kModeNone ? app::kDesignLayout : app::LayoutFor(GetParam());
    std::vector<std::string> shown;
    for (int page = 0; page < 7; ++page) {
        if (layout.tabs_shown[static_cast<std::size_t>(page)])
            shown.push_back(w.PageControl1().tabText(page).toStdString() + " (" +
                            w.PageControl1().Page(page)->objectName().toStdString() + ")");
    }
    Walk(QAccessible::queryAccessibleInterface(&w));
    EXPECT_EQ(tabs, shown);
    for (int page = 0; page < 7; ++page) {
        QWidget* sheet = w.PageControl1().Page(page);
        EXPECT_EQ(widgets.count(sheet) == 1, layout.tabs_shown[static_cast<std::size_t>(page)])
            << sheet->objectName().toStdString();
    }
    // The file panels show "Copyfname" as their caption until a copy names a file.
    const std::vector<std::string> captioned = {"Copyfname (Copyfname)", "Copyfname (Copyfname2)",
                                                "Copyfname (mep_copyfname)"};
    for (const std::string& said : named_by_identifier) {
        EXPECT_NE(std::find(captioned.begin(), captioned.end(), said), captioned.end()) << said;
    }

    // The service code shows Debug and CCD Defect: both come into the tree, and go again.
    if (GetParam() == app::kModeAdjust) {
        w.PageControl1().SetTabVisible(2, true);
        w.PageControl1().SetTabVisible(3, true);
        tabs.clear();
        Walk(QAccessible::queryAccessibleInterface(w.PageControl1().tabBar()));
        EXPECT_EQ(tabs, (std::vector<std::string>{"Data Write (TabSheet1)", "Adjust (TabSheet2)",
                                                  "Debug (TabSheet5)", "CCD Defect (TabSheet6)"}));
        w.PageControl1().SetTabVisible(2, false);
        tabs.clear();
        Walk(QAccessible::queryAccessibleInterface(w.PageControl1().tabBar()));
        EXPECT_EQ(tabs, (std::vector<std::string>{"Data Write (TabSheet1)", "Adjust (TabSheet2)",
                                                  "CCD Defect (TabSheet6)"}));
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, AccessibleTreeTest,
                         ::testing::Values(app::kModeApplication, app::kModeAdjust, app::kModeDebug,
                                           app::kModeNone));

}  // namespace
