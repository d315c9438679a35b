// A drop-down list the operator cannot type into. OnChange runs when the operator selects a
// different item; setting the item index from code runs nothing, as with the original's list.
// A list the operator cannot reach keeps its item against accessibility actions too.
#pragma once

#include <QComboBox>
#include <QStringList>

#include "ui/control.h"
#include "ui/handler.h"

namespace ui {

class ComboBox : public Control<QComboBox> {
  public:
    ComboBox(QWidget* parent, const QString& name, const QRect& geometry,
             const QStringList& items = {});

    QStringList Items() const;
    // Replaces the items; nothing is selected afterwards.
    void SetItems(const QStringList& items);

    int ItemIndex() const { return currentIndex(); }
    // −1 or an index out of range selects nothing.
    void SetItemIndex(int index);
    QString Text() const { return currentText(); }

    Handler OnChange;

  private:
    int accepted_ = -1;  // the item as code or the operator last left it
    bool code_change_ = false;
};

}  // namespace ui
