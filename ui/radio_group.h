// A radio group: a captioned box with its items in a column of radio buttons and one item
// index (−1 for none). OnClick runs when the item index actually changes to an item, by the
// operator's click or by code; clearing the group to −1 clicks no item and runs nothing.
// Each button is named "<group>.<index>" and has its item text as accessible name. The keyboard
// focus follows the checked item: a focus inside the group moves to the item checked, by the
// operator or by code; Tab stops at the checked item alone.
#pragma once

#include <QGroupBox>
#include <QList>
#include <QStringList>

#include "ui/control.h"
#include "ui/handler.h"

class QRadioButton;

namespace ui {

class RadioGroup : public Control<QGroupBox> {
  public:
    RadioGroup(QWidget* parent, const QString& name, const QRect& geometry, const QString& caption,
               const QStringList& items = {}, int item_index = -1);

    QString Caption() const { return title(); }
    void SetCaption(const QString& caption) {
        setTitle(caption);
        setAccessibleName(caption);
    }

    QStringList Items() const { return items_; }
    // Replaces the buttons; the item index becomes −1 without a click.
    void SetItems(const QStringList& items);

    int ItemIndex() const { return item_index_; }
    // Below −1 means −1; past the last item selects the last.
    void SetItemIndex(int index);

    QRadioButton* Button(int index) const;

    // Where a focus given back to `focus` belongs: the checked item when `focus` is an item of
    // a group with one checked, else `focus` itself.
    static QWidget* FocusTarget(QWidget* focus);

    Handler OnClick;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void PlaceButtons();
    void Check(int index);
    void ButtonToggled(int index, bool checked);
    void FollowFocus();
    void UpdateTabStop();

    QStringList items_;
    QList<QRadioButton*> buttons_;
    int item_index_ = -1;
    bool code_change_ = false;
};

}  // namespace ui
