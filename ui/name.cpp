// The one place where a control's name is given to Qt.
#include "ui/name.h"

#include <QWidget>

namespace ui {

void SetName(QWidget* widget, const QString& name) {
    widget->setObjectName(name);
    widget->setAccessibleDescription(name);
}

void SetLabelName(QWidget* control, const QString& label_caption) {
    // An empty name would let Qt name the control after its group.
    const QString name = label_caption.trimmed();
    control->setAccessibleName(name.isEmpty() ? control->objectName() : name);
}

}  // namespace ui
