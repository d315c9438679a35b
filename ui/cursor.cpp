// Busy cursor through QGuiApplication's override cursor; see cursor.h.
#include "ui/cursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace ui {

namespace {

bool busy = false;

}  // namespace

void BusyCursor() {
    if (!busy) {
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        busy = true;
    }
}

void NormalCursor() {
    if (busy) {
        QGuiApplication::restoreOverrideCursor();
        busy = false;
    }
}

bool IsBusyCursor() {
    return busy;
}

}  // namespace ui
