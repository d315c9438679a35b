// A raised panel with an optional caption drawn in its middle; children are placed on it at
// absolute positions. OnClick runs when the operator clicks the panel itself.
#pragma once

#include <QFrame>

#include "ui/control.h"
#include "ui/handler.h"

namespace ui {

class Panel : public Control<QFrame> {
  public:
    Panel(QWidget* parent, const QString& name, const QRect& geometry, const QString& caption = {});

    QString Caption() const { return caption_; }
    void SetCaption(const QString& caption);
    // Where the caption sits; centred unless told otherwise.
    void SetAlignment(Qt::Alignment alignment);

    Handler OnClick;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    QString caption_;
    Qt::Alignment alignment_ = Qt::AlignCenter;
};

}  // namespace ui
