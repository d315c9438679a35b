// A spin button: two small arrow buttons, up above down, each with its own click event and
// its own name ("<name>.up", "<name>.down"; accessible names "up" and "down"). The arrows take
// no focus; Up and Down in the edit box beside the spin step it as its arrows do.
// A held arrow, mouse or key, repeats its click at the pace the camera answers: the next step
// once the command the previous one sent is done (the busy cursor is gone), never queued.
#pragma once

#include <QTimer>
#include <QWidget>

#include "ui/control.h"
#include "ui/handler.h"

class QToolButton;

namespace ui {

class EditBox;

class SpinButton : public Control<QWidget> {
  public:
    // A held arrow's first repeat and the least time between repeats, as Qt's buttons have them.
    static constexpr int kRepeatDelay = 300;
    static constexpr int kRepeatInterval = 100;

    // `edit_box`, when given, is the box beside the spin whose Up and Down keys step it.
    SpinButton(QWidget* parent, const QString& name, const QRect& geometry,
               EditBox* edit_box = nullptr);

    QToolButton* UpButton() const { return up_; }
    QToolButton* DownButton() const { return down_; }

    Handler OnUpClick;
    Handler OnDownClick;

  protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Step(QToolButton* arrow);
    void Hold(QToolButton* arrow);
    void Repeat();
    void LetGo();

    QToolButton* up_;
    QToolButton* down_;
    EditBox* edit_box_ = nullptr;
    QToolButton* held_ = nullptr;  // the arrow the mouse holds down
    bool repeated_ = false;        // the held arrow has stepped by itself
    QTimer repeat_;
};

}  // namespace ui
