// The application's look: a small sans-serif face that fits the fixed layout, with a Japanese
// face behind it so katakana and kanji in item texts and messages render, drawn in one style
// and palette whatever the desktop. The window is a fixed 640 x 480 layout: a desktop font of
// 12 pt (qt6ct, KDE, LXQt apply theirs to every Qt program) would cut its captions and push tabs
// out of view, and a desktop palette would undo the readable colours. An operator who needs
// larger text scales the whole window (QT_SCALE_FACTOR, the desktop's scale), which still works.
#pragma once

class QApplication;

namespace ui {

// Families tried for characters the first face lacks, in order.
inline constexpr const char* kJapaneseFamilies[] = {"IPAPGothic", "IPAGothic"};

// Before the application is built: the desktop's font, palette and style stay out.
void KeepDesktopLookOut();

// After: the tool's own font, style and readable palette.
void ApplyApplicationLook(QApplication& app);

}  // namespace ui
