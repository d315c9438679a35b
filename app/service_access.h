// The service access code: a double-click on the title label opens a small password box on the
// Data Write page; the right code shows the Debug and CCD Defect tabs, a second double-click
// hides them again. Nothing is stored, sent to the camera or remembered between runs.
#pragma once

namespace ui {
class EditBox;
class Label;
class PageControl;
}  // namespace ui

namespace app {

class ServiceAccess {
  public:
    static constexpr int kAttemptLimit = 3;

    ServiceAccess(ui::PageControl& pages, ui::Label& lblpass, ui::EditBox& password);

    void Label8DblClick();
    void passwordChange();

    int Attempts() const { return attempts_; }

  private:
    void ShowBox(bool shown);

    ui::PageControl& pages_;
    ui::Label& lblpass_;
    ui::EditBox& password_;
    int attempts_ = 0;
};

}  // namespace app
