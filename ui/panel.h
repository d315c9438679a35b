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
    // The panel's accessible name is its caption, or while that is empty, this caption of the
    // label beside it (Label::Names).
    void SetLabelName(const QString& label_caption);

    Handler OnClick;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    void NameAfterCaption();

    QString caption_;
    QString label_name_;
    Qt::Alignment alignment_ = Qt::AlignCenter;
};

}  // namespace ui
