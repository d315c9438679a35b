// Every control, page and tab sheet carries its name twice: as objectName for code and as
// accessible description, which screen readers and UI automation use to find it.
#pragma once

#include <QString>

class QWidget;

namespace ui {

void SetName(QWidget* widget, const QString& name);

}  // namespace ui
