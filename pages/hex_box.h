// Edit boxes of the service pages that hold hexadecimal values, and their text conversions.
#pragma once

#include <QString>

#include <cstdint>

#include "link/hex.h"
#include "ui/edit_box.h"

namespace pages {

// The box's value; -1 for a text with a character that is not a hexadecimal digit.
inline int HexValue(const ui::EditBox* box) {
    return camlink::HexToWord(box->Text().toStdString());
}
// Whether the box holds a value at all: some text, and every character a hexadecimal digit.
// A box still showing its caption, or emptied, holds none.
inline bool HoldsHexValue(const ui::EditBox* box) {
    return !box->Text().isEmpty() && HexValue(box) >= 0;
}
// Four upper-case digits of the low 16 bits.
inline QString WordText(int v) {
    return QString::fromStdString(camlink::WordToHex(static_cast<std::uint16_t>(v)));
}
// Two upper-case digits of the low 8 bits.
inline QString ByteText(int v) {
    return QString::fromStdString(camlink::ByteToHex(static_cast<std::uint8_t>(v)));
}

inline ui::EditBox* HexBox(QWidget* parent, const QString& name, const QRect& geometry,
                           const QString& text, int max_length) {
    auto* box = new ui::EditBox(parent, name, geometry, text);
    box->SetMaxLength(max_length);
    return box;
}

}  // namespace pages
