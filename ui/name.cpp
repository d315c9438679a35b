// The one place where a control's name is given to Qt.
#include "ui/name.h"

#include <QWidget>

namespace ui {

void SetName(QWidget* widget, const QString& name) {
    widget->setObjectName(name);
    widget->setAccessibleDescription(name);
}

}  // namespace ui
