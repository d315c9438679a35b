// The page control: a tab widget of tab sheets whose indices are fixed when the pages are
// added (0 .. n−1), whether their tabs are shown or hidden. OnChange runs only when the
// operator changes the tab (mouse, keyboard or accessibility action), after the switch;
// setting the active page from code, or hiding the active tab, never runs it.
// Tabs are 100 pixels wide while the tabs on show fit side by side; when they do not, each
// takes what its caption needs and a share of the rest, so every tab on show stays in view.
// A hidden tab does not exist for the operator: no key, wheel or accessibility action brings
// it to the front or reaches a control on its page (the operating mode and the service code
// decide what may be reached), and a screen reader finds neither the tab nor its page.
// Code may still make a hidden page active.
// While a command is in flight the control is disabled; the control that had the keyboard
// focus gets it back when the control is enabled again, so the operator types on where he was.
#pragma once

#include <QList>
#include <QPointer>
#include <QTabWidget>

#include <functional>

#include "ui/control.h"
#include "ui/handler.h"

namespace ui {

// One page; its controls are placed on it at absolute positions.
class TabSheet : public QWidget {
  public:
    TabSheet(const QString& name, const QString& caption);

    QString Caption() const { return caption_; }

  private:
    QString caption_;
};

class PageControl : public Control<QTabWidget> {
  public:
    static constexpr int kTabWidth = 100;

    PageControl(QWidget* parent, const QString& name, const QRect& geometry);

    // Adds a page at the next index and returns it; the page control owns it.
    TabSheet* AddPage(const QString& name, const QString& caption);
    TabSheet* Page(int index) const;
    int PageCount() const { return static_cast<int>(pages_.size()); }

    // −1 when no page is active.
    int ActivePageIndex() const { return currentIndex(); }
    void SetActivePageIndex(int index);

    bool TabVisible(int index) const { return isTabVisible(index); }
    void SetTabVisible(int index, bool visible);

    // Hides Control::SetEnabled: Qt takes the focus off a control whose parent is disabled and
    // leaves it nowhere, so that the next key went to the first control of the window.
    void SetEnabled(bool enabled);

    // A control of a page that stays within the operator's reach while this control is
    // disabled, whenever `when` says so as the control is disabled and its page is on show:
    // it is lifted onto this control's parent, at the same place on screen, and put back in
    // its place when this control is enabled again. Everything else stays out of reach.
    void KeepReachable(QWidget* control, std::function<bool()> when);

    Handler OnChange;

  private:
    void CurrentChanged(int index);
    void Lift(bool had_focus);
    void PutBack();

    QList<TabSheet*> pages_;
    bool code_change_ = false;
    int shown_ = -1;                          // the page last brought to the front
    QPointer<QWidget> focus_while_disabled_;  // had the focus when the control was disabled
    struct Kept {
        QPointer<QWidget> control;
        std::function<bool()> when;
        QPointer<QWidget> home;  // its parent while in its place; null while in its place
        QRect geometry;          // its place there
    } kept_;
};

}  // namespace ui
