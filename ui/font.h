// The application font: a small sans-serif face that fits the fixed layout, with a Japanese
// face behind it so katakana and kanji in item texts and messages render.
#pragma once

class QApplication;

namespace ui {

// Families tried for characters the first face lacks, in order.
inline constexpr const char* kJapaneseFamilies[] = {"IPAPGothic", "IPAGothic"};

void ApplyApplicationFont(QApplication& app);

}  // namespace ui
