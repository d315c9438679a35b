// A static text. Like the original's labels it sizes itself to its caption (AutoSize), so a
// text never ends clipped by a font wider than the one the layout was drawn with.
#pragma once

#include <QLabel>
#include <QList>
#include <QPointer>

#include "ui/control.h"
#include "ui/handler.h"

namespace ui {

class Label : public Control<QLabel> {
  public:
    Label(QWidget* parent, const QString& name, const QRect& geometry, const QString& caption);

    QString Caption() const { return text(); }
    void SetCaption(const QString& caption);

    bool AutoSize() const { return auto_size_; }
    void SetAutoSize(bool auto_size);

    // This label stands beside `control`, which has no caption of its own: the control's
    // accessible name is this label's caption, now and after every change of it.
    void Names(QWidget* control);

    Handler OnDblClick;

  protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void FitToCaption();
    void NameControls();

    bool auto_size_ = true;
    QList<QPointer<QWidget>> named_;
};

}  // namespace ui
