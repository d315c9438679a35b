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
    // A caption too long for the panel is drawn shortened where `mode` says (in the middle
    // keeps a path's file name in view); the whole caption is then its tool tip.
    void SetElideMode(Qt::TextElideMode mode);
    // The caption as it is drawn.
    QString DrawnCaption() const;
    // The panel's accessible name is its caption, or while that is empty, this caption of the
    // label beside it (Label::Names), or what it shows (SetShownName).
    void SetLabelName(const QString& label_caption);
    // What the panel shows, in words: its accessible name, before a caption that its controls
    // cover.
    void SetShownName(const QString& words);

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
    Qt::TextElideMode elide_ = Qt::ElideNone;
};

}  // namespace ui
