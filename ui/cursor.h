// The busy cursor: an application override cursor that is set at most once, so any number of
// BusyCursor calls is undone by one NormalCursor, and NormalCursor alone changes nothing.
#pragma once

namespace ui {

void BusyCursor();
void NormalCursor();
bool IsBusyCursor();

}  // namespace ui
