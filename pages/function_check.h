// The function check: a fixed script of 141 push-switch presses that the operator steps
// through with "Next" on the Data Write page, each press going through the Debug page's
// push-switch operation. Two steps depend on the Adjust page's Shutter and EXT SYNC use.
#pragma once

#include <functional>

#include "transactions/command_set.h"
#include "transactions/page_host.h"
#include "ui/button.h"

namespace pages {

// What the script reads of the Adjust page at the moment of a press: the item indexes of
// shut_disp_sel and sync_disp_sel, -1 when no item is chosen.
class FunctionCheckSelections {
  public:
    virtual ~FunctionCheckSelections() = default;
    virtual int ShutterUseIndex() const = 0;
    virtual int ExtSyncUseIndex() const = 0;
};

class FunctionCheck {
  public:
    static constexpr int kSteps = 141;

    // Wires the three buttons of the Data Write page's hidden group; `press` is the Debug
    // page's push-switch operation, which sends only when Trans_chk allows.
    FunctionCheck(ui::Button* function_chk, ui::Button* fun_next, ui::Button* fun_cancel,
                  std::function<void(trans::PushSwitch)> press,
                  const FunctionCheckSelections& selections, trans::PageHost& host);
    FunctionCheck(const FunctionCheck&) = delete;
    FunctionCheck& operator=(const FunctionCheck&) = delete;

    void fun_nextClick();
    // Both do nothing: the sequence is not started or cancelled from here.
    void function_chkClick();
    void fun_cancelClick();

    // The step the next "Next" performs.
    int Step() const { return step_; }

  private:
    void Perform(int step);

    ui::Button* function_chk_;
    ui::Button* fun_next_;
    ui::Button* fun_cancel_;
    std::function<void(trans::PushSwitch)> press_;
    const FunctionCheckSelections& selections_;
    trans::PageHost& host_;
    int step_ = 0;
};

}  // namespace pages
