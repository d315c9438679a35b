// The common part of every control: built on its parent at an absolute position (left, top,
// width, height) with its name, shown unless hidden later, and with the visibility and
// enabled flags of the control itself rather than of its window.
#pragma once

#include <QRect>
#include <QString>
#include <QWidget>

#include "ui/name.h"

namespace ui {

// Shorthand for the usual change guard: code that sets a value marks the change as its own,
// so the widget's signal does not run the handler a second time.
class CodeChange {
  public:
    explicit CodeChange(bool& flag) : flag_(flag), saved_(flag) { flag_ = true; }
    ~CodeChange() { flag_ = saved_; }
    CodeChange(const CodeChange&) = delete;
    CodeChange& operator=(const CodeChange&) = delete;

  private:
    bool& flag_;
    bool saved_;
};

// Whether the operator can act on a widget at all: enabled (itself and its page), and shown
// where he looks (not hidden itself, nor inside a hidden group or a page not on show). Qt's
// accessibility actions reach widgets that are neither; such an action is refused.
inline bool OperatorCanReach(const QWidget* widget) {
    return widget->isEnabled() && widget->isVisibleTo(widget->window());
}

template <class QtWidget>
class Control : public QtWidget {
  public:
    // Visible and Enabled are the control's own flags: true for a control on a hidden tab.
    bool Visible() const { return !this->isHidden(); }
    void SetVisible(bool visible) { this->setVisible(visible); }
    bool Enabled() const { return !this->testAttribute(Qt::WA_ForceDisabled); }
    void SetEnabled(bool enabled) { this->setEnabled(enabled); }

  protected:
    Control(QWidget* parent, const QString& name, const QRect& geometry) : QtWidget(parent) {
        SetName(this, name);
        this->setGeometry(geometry);
        // A child created after its window was shown would otherwise stay hidden.
        if (parent != nullptr) {
            this->setVisible(true);
        }
    }
};

}  // namespace ui
