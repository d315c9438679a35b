// A check box. OnClick runs when its state actually changes, by the operator or by code; a
// click anywhere on the control toggles it.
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

  protected:
    // The whole control takes the click, not only its mark and caption.
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

  private:
    bool code_change_ = false;
};

}  // namespace ui
