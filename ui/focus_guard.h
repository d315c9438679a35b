// The keyboard focus of a window goes where the operator put it, never by itself onto a
// control that acts on Space, Return or an arrow (a button, a check box, a radio item, a
// slider). Qt moves the focus on its own when the focused control is disabled or hidden (a
// command in flight disables the page; a service code hides the password box; a loop's check
// box is lifted and put back) and when a window is activated again after a box or a dialog: it
// takes the next control in the tab order, often Exit or Reset, where the next Space ends the
// program or resets the camera.
//
// The guard remembers the control the operator acted on last (by key, by mouse, or the control
// a page gives the focus to by design, GiveFocus). A focus that lands on an acting control by
// any way but the operator's own Tab, click or shortcut goes back to that control, or, while it
// is hidden or disabled, to a harmless neighbour (an edit box of the page, the tab bar), or
// nowhere while none can take it; once the control can take the focus again it gets it back.
// In a radio group the focus belongs to the checked item.
//
// At start, once the page can be reached, the focus goes to the active page's first control
// that does nothing on Space, or to the tab bar, drawn with its focus mark.
//
// Arrow keys on a button or a check box do nothing (Qt would move the focus to the next button
// and a following arrow could write a setting); arrows still move among the items of a radio
// group.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace ui {

class FocusGuard : public QObject {
  public:
    // Guards `window`'s focus; `tabs` is the harmless control of last resort.
    FocusGuard(QWidget* window, QWidget* tabs);

    // Where a page gives the focus by design (a following Space does what the page says it
    // will): the control the focus comes back to.
    static void GiveFocus(QWidget* control);

    // Whether a key on `control` acts (Space, Return or an arrow sends or ends something).
    static bool Acts(const QWidget* control);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool FocusIn(QWidget* widget, Qt::FocusReason reason);
    void SettleLater();
    void Settle();
    void MoveTo(QWidget* home);
    // Where the focus belongs now: the control acted on, a harmless neighbour of it, the tab
    // bar; null when none can take it.
    QWidget* Home() const;
    QWidget* HarmlessNear(const QWidget* control) const;
    bool Mine(const QWidget* widget) const;
    static bool CanTakeFocus(const QWidget* widget);

    QWidget* window_;
    QWidget* tabs_;
    QPointer<QWidget> acted_on_;
    QPointer<QWidget> fallback_;  // stands in for acted_on_ while that cannot take the focus
    bool tab_pressed_ = false;    // the operator's Tab or Shift+Tab is being delivered
    bool settle_posted_ = false;
    bool moving_ = false;
};

}  // namespace ui
