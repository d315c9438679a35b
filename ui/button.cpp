// Push button over QPushButton; see button.h.
#include "ui/button.h"

namespace ui {

Button::Button(QWidget* parent, const QString& name, const QRect& geometry, const QString& caption)
    : Control(parent, name, geometry) {
    setText(caption);
    setAutoDefault(false);
    connect(this, &QPushButton::clicked, this, [this] {
        // Only an accessibility press reaches a button the operator cannot see.
        if (OperatorCanReach(this)) {
            RunHandler(OnClick);
        }
    });
}

}  // namespace ui
