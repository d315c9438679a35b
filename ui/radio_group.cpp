// Radio group over QGroupBox and QRadioButton; see radio_group.h.
#include "ui/radio_group.h"

#include <QFontMetrics>
#include <QRadioButton>

#include <algorithm>

namespace ui {

namespace {

// An item takes a click anywhere in its row, not only on its mark and text.
class ItemButton : public QRadioButton {
  public:
    using QRadioButton::QRadioButton;

  protected:
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

}  // namespace

RadioGroup::RadioGroup(QWidget* parent, const QString& name, const QRect& geometry,
                       const QString& caption, const QStringList& items, int item_index)
    : Control(parent, name, geometry) {
    setTitle(caption);
    // Its own title, even inside another group, which Qt would name it after.
    setAccessibleName(caption);
    SetItems(items);
    SetItemIndex(item_index);
}

void RadioGroup::SetItems(const QStringList& items) {
    CodeChange guard(code_change_);
    qDeleteAll(buttons_);
    buttons_.clear();
    items_ = items;
    item_index_ = -1;
    for (int i = 0; i < items_.size(); ++i) {
        auto* button = new ItemButton(items_[i], this);
        SetName(button, objectName() + QLatin1Char('.') + QString::number(i));
        button->setAccessibleName(items_[i]);
        connect(button, &QRadioButton::toggled, this,
                [this, i](bool checked) { ButtonToggled(i, checked); });
        button->show();
        buttons_.append(button);
    }
    PlaceButtons();
    UpdateTabStop();
}

void RadioGroup::SetItemIndex(int index) {
    index = std::clamp(index, -1, static_cast<int>(buttons_.size()) - 1);
    if (index == item_index_) {
        return;
    }
    Check(index);
    if (index >= 0) {
        CallHandler(OnClick);
    }
}

// Shows `index` as the selected item without running OnClick.
void RadioGroup::Check(int index) {
    CodeChange guard(code_change_);
    if (index < 0) {
        // Auto-exclusive buttons refuse to be unchecked while exclusive.
        QRadioButton* checked = buttons_[item_index_];
        checked->setAutoExclusive(false);
        checked->setChecked(false);
        checked->setAutoExclusive(true);
    } else {
        buttons_[index]->setChecked(true);
    }
    item_index_ = index;
    FollowFocus();
    UpdateTabStop();
}

QRadioButton* RadioGroup::Button(int index) const {
    return index >= 0 && index < buttons_.size() ? buttons_[index] : nullptr;
}

void RadioGroup::resizeEvent(QResizeEvent* event) {
    QGroupBox::resizeEvent(event);
    PlaceButtons();
}

// Items share the height under the caption evenly, as in the original layout.
void RadioGroup::PlaceButtons() {
    if (buttons_.isEmpty()) {
        return;
    }
    const int top = QFontMetrics(font()).height();
    const int left = 8;
    const int row = std::max(1, static_cast<int>((height() - top - 2) / buttons_.size()));
    for (int i = 0; i < buttons_.size(); ++i) {
        buttons_[i]->setGeometry(left, top + i * row, std::max(1, width() - left - 4), row);
    }
}

void RadioGroup::ButtonToggled(int index, bool checked) {
    if (!checked || code_change_ || index == item_index_) {
        return;
    }
    // Only an accessibility action picks an item of a group the operator cannot see: the item
    // selected before comes back.
    if (!OperatorCanReach(this)) {
        const int before = item_index_;
        item_index_ = index;
        Check(before);
        return;
    }
    item_index_ = index;
    UpdateTabStop();
    // The focus follows the checked item before the handler's command takes the page away, so
    // the focus given back at the reply is on the item the operator chose: the next arrow moves
    // on from there, and Space on it sends nothing again.
    FollowFocus();
    RunHandler(OnClick);
}

void RadioGroup::FollowFocus() {
    QWidget* focus = window()->focusWidget();
    if (item_index_ >= 0 && focus != nullptr && isAncestorOf(focus))
        buttons_[item_index_]->setFocus(Qt::OtherFocusReason);
}

// Tab and Shift+Tab stop at the checked item only (the first when none is checked), so tabbing
// into the group lands on the item the operator reads as chosen; arrows still reach every item.
void RadioGroup::UpdateTabStop() {
    for (int i = 0; i < buttons_.size(); ++i) {
        const bool stop = i == std::max(item_index_, 0);
        buttons_[i]->setFocusPolicy(stop ? Qt::StrongFocus : Qt::ClickFocus);
    }
}

QWidget* RadioGroup::FocusTarget(QWidget* focus) {
    const auto* group =
        focus != nullptr ? dynamic_cast<RadioGroup*>(focus->parentWidget()) : nullptr;
    if (group == nullptr || group->item_index_ < 0)
        return focus;
    return group->buttons_[group->item_index_];
}

}  // namespace ui
