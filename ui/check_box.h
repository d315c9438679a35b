// A check box. OnClick runs when its state actually changes, by the operator or by code.
#pragma once

#include <QCheckBox>

#include "ui/control.h"
#include "ui/handler.h"

namespace ui {

class CheckBox : public Control<QCheckBox> {
  public:
    CheckBox(QWidget* parent, const QString& name, const QRect& geometry, const QString& caption,
             bool checked = false);

    QString Caption() const { return text(); }
    void SetCaption(const QString& caption) { setText(caption); }

    bool Checked() const { return isChecked(); }
    void SetChecked(bool checked);

    Handler OnClick;

  private:
    bool code_change_ = false;
};

}  // namespace ui
