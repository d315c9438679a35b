// The operating modes: which tabs and buttons a layout of the window shows. The mode is part
// of the layout, fixed when the window is built; each program is built with one layout.
#pragma once

#include <array>

namespace app {

enum OperatingMode : int {
    kModeNone = -1,  // no mode selected: every tab of the layout stays
    kModeApplication = 0,
    kModeAdjust = 1,
    kModeDebug = 2,
};

struct ModeLayout {
    bool exit_shown;
    bool reset_shown;
    std::array<bool, 7> tabs_shown;  // by page index
    int active_page;
};

// The layout the window description gives before a mode is applied: all seven tabs, Menu2
// active, Exit shown, Reset hidden. A mode other than 0..2 leaves it as it is.
inline constexpr ModeLayout kDesignLayout = {
    true, false, {true, true, true, true, true, true, true}, 6};

constexpr ModeLayout LayoutFor(int mode) {
    switch (mode) {
        case kModeApplication:
            return {false, false, {false, false, false, false, false, true, true}, 5};
        case kModeAdjust:
            return {true, false, {true, true, false, false, false, false, false}, 0};
        case kModeDebug:
            return {true, true, {true, true, true, true, false, true, true}, 2};
        default:
            return kDesignLayout;
    }
}

}  // namespace app
