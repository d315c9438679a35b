// A captioned frame; children are placed inside it at absolute positions measured from its
// top left corner.
#pragma once

#include <QGroupBox>

#include "ui/control.h"

namespace ui {

class GroupBox : public Control<QGroupBox> {
  public:
    GroupBox(QWidget* parent, const QString& name, const QRect& geometry, const QString& caption)
        : Control(parent, name, geometry) {
        SetCaption(caption);
    }

    QString Caption() const { return title(); }
    // Qt would name a group inside another group after the outer one.
    void SetCaption(const QString& caption) {
        setTitle(caption);
        setAccessibleName(caption);
    }
};

}  // namespace ui
