// A push button with a caption; OnClick runs on the operator's click.
#pragma once

#include <QPushButton>

#include "ui/control.h"
#include "ui/handler.h"

namespace ui {

class Button : public Control<QPushButton> {
  public:
    Button(QWidget* parent, const QString& name, const QRect& geometry, const QString& caption);

    QString Caption() const { return text(); }
    void SetCaption(const QString& caption) { setText(caption); }

    Handler OnClick;
};

}  // namespace ui
