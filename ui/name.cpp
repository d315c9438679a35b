// The one place where a control's name is given to Qt.
#include "ui/name.h"

#include <QVariant>
#include <QWidget>

namespace ui {

namespace {

// Kept on the control itself, so a label's later caption and the words meet wherever set.
constexpr char kShownName[] = "ui_shown_name";
constexpr char kAfterLabel[] = "ui_after_label";
constexpr char kLabelCaption[] = "ui_label_caption";

void NameControl(QWidget* control) {
    const QString label = control->property(kLabelCaption).toString();
    if (!label.isEmpty()) {
        control->setAccessibleName(label + control->property(kAfterLabel).toString());
        return;
    }
    // An empty name would let Qt name the control after its group.
    const QString shown = ShownName(control);
    control->setAccessibleName(shown.isEmpty() ? control->objectName() : shown);
}

}  // namespace

void SetName(QWidget* widget, const QString& name) {
    widget->setObjectName(name);
    widget->setAccessibleDescription(name);
}

void SetLabelName(QWidget* control, const QString& label_caption) {
    control->setProperty(kLabelCaption, label_caption.trimmed());
    NameControl(control);
}

void SetShownName(QWidget* control, const QString& words, const QString& after_label) {
    control->setProperty(kShownName, words);
    control->setProperty(kAfterLabel, after_label);
    NameControl(control);
}

QString ShownName(const QWidget* control) {
    return control->property(kShownName).toString();
}

}  // namespace ui
