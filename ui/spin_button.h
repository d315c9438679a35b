// A spin button: two small arrow buttons, up above down, each with its own click event and
// its own name ("<name>.up", "<name>.down"; accessible names "up" and "down"). Holding an
// arrow repeats its click.
#pragma once

#include <QWidget>

#include "ui/control.h"
#include "ui/handler.h"

class QToolButton;

namespace ui {

class SpinButton : public Control<QWidget> {
  public:
    SpinButton(QWidget* parent, const QString& name, const QRect& geometry);

    QToolButton* UpButton() const { return up_; }
    QToolButton* DownButton() const { return down_; }

    Handler OnUpClick;
    Handler OnDownClick;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    QToolButton* up_;
    QToolButton* down_;
};

}  // namespace ui
