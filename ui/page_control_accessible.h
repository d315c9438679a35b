// What a screen reader finds of a page control: the tabs on show and their pages, nothing of a
// tab the operating mode hides. Qt lists every tab of a tab bar and every page of its stack,
// hidden or not, and tells a screen reader that a hidden tab is showing and enabled.
#pragma once

class QTabBar;

namespace ui {

// Once, before a page control is first asked for its accessible interface.
void InstallPageControlAccessibility();

// Said to a screen reader listening: tab `index` of `bar` has come into view (called after it
// is shown) or is going from it (called before it is hidden).
void TellTabShown(QTabBar* bar, int index, bool shown);

}  // namespace ui
