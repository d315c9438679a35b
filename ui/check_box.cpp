// Check box over QCheckBox; see check_box.h.
#include "ui/check_box.h"

namespace ui {

CheckBox::CheckBox(QWidget* parent, const QString& name, const QRect& geometry,
                   const QString& caption, bool checked)
    : Control(parent, name, geometry) {
    setText(caption);
    setChecked(checked);
    connect(this, &QCheckBox::toggled, this, [this] {
        if (code_change_) {
            return;
        }
        // Only an accessibility action toggles a box the operator cannot see: it is turned back.
        if (!OperatorCanReach(this)) {
            CodeChange guard(code_change_);
            setChecked(!isChecked());
            return;
        }
        RunHandler(OnClick);
    });
}

void CheckBox::SetChecked(bool checked) {
    if (checked == isChecked()) {
        return;
    }
    {
        CodeChange guard(code_change_);
        setChecked(checked);
    }
    CallHandler(OnClick);
}

}  // namespace ui
