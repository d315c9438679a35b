// Drop-down list over QComboBox; see combo_box.h.
#include "ui/combo_box.h"

namespace ui {

ComboBox::ComboBox(QWidget* parent, const QString& name, const QRect& geometry,
                   const QStringList& items)
    : Control(parent, name, geometry) {
    SetLabelName(this, {});  // named by its own name until a label beside it names it
    setEditable(false);
    setMaxVisibleItems(8);
    SetItems(items);
    connect(this, &QComboBox::currentIndexChanged, this, [this] {
        if (code_change_) {
            return;
        }
        // Only an accessibility action changes a list the operator cannot reach: it is turned
        // back.
        if (!OperatorCanReach(this)) {
            CodeChange guard(code_change_);
            setCurrentIndex(accepted_);
            return;
        }
        accepted_ = currentIndex();
        RunHandler(OnChange);
    });
}

QStringList ComboBox::Items() const {
    QStringList items;
    for (int i = 0; i < count(); ++i) {
        items.append(itemText(i));
    }
    return items;
}

void ComboBox::SetItems(const QStringList& items) {
    CodeChange guard(code_change_);
    clear();
    addItems(items);
    // Adding to an empty list selects its first item; the original starts with none.
    setCurrentIndex(-1);
    accepted_ = -1;
}

void ComboBox::SetItemIndex(int index) {
    CodeChange guard(code_change_);
    setCurrentIndex(index >= 0 && index < count() ? index : -1);
    accepted_ = currentIndex();
}

}  // namespace ui
