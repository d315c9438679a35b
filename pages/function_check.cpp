// The function check's script and its stepping.
#include "pages/function_check.h"

#include <array>
#include <utility>

#include "ui/focus_guard.h"

namespace pages {

namespace {

// The action a script row asks for. The first five map one to one onto push switches in Perform;
// the last two are steps whose press depends on the Adjust page's selections.
enum class Press {
    kRight,
    kLeft,
    kDown,
    kUp,
    kEnter,
    kDownThenSkipWithoutShutter,  // step 15
    kDownWithExtSync,             // step 89
};

// PressAt takes the first row whose last is at or past the step, so the table must stay in step
// order; Contiguous checks this at compile time.
struct Row {
    int first;
    int last;
    Press press;
};

// The script by step number; a row covers its steps first..last with the same press.
constexpr Row kScript[] = {
    {0, 0, Press::kEnter},
    {1, 1, Press::kDown},
    {2, 12, Press::kRight},
    {13, 13, Press::kDown},
    {14, 14, Press::kEnter},
    {15, 15, Press::kDownThenSkipWithoutShutter},
    {16, 31, Press::kRight},
    {32, 32, Press::kDown},
    {33, 36, Press::kRight},
    {37, 40, Press::kLeft},
    {41, 43, Press::kDown},
    {44, 45, Press::kRight},
    {46, 46, Press::kDown},
    {47, 50, Press::kRight},
    {51, 54, Press::kLeft},
    {55, 55, Press::kUp},
    {56, 56, Press::kRight},
    {57, 57, Press::kUp},
    {58, 58, Press::kEnter},
    {59, 59, Press::kRight},
    {60, 60, Press::kEnter},
    {61, 64, Press::kRight},
    {65, 68, Press::kLeft},
    {69, 69, Press::kDown},
    {70, 70, Press::kEnter},
    {71, 71, Press::kRight},
    {72, 72, Press::kDown},
    {73, 74, Press::kRight},
    {75, 75, Press::kDown},
    {76, 77, Press::kRight},
    {78, 78, Press::kDown},
    {79, 79, Press::kRight},
    {80, 80, Press::kEnter},
    {81, 83, Press::kRight},
    {84, 84, Press::kDown},
    {85, 85, Press::kEnter},
    {86, 87, Press::kRight},
    {88, 88, Press::kDown},
    {89, 89, Press::kDownWithExtSync},
    {90, 90, Press::kEnter},
    // Seven times Right, Right, Down.
    {91, 92, Press::kRight},
    {93, 93, Press::kDown},
    {94, 95, Press::kRight},
    {96, 96, Press::kDown},
    {97, 98, Press::kRight},
    {99, 99, Press::kDown},
    {100, 101, Press::kRight},
    {102, 102, Press::kDown},
    {103, 104, Press::kRight},
    {105, 105, Press::kDown},
    {106, 107, Press::kRight},
    {108, 108, Press::kDown},
    {109, 110, Press::kRight},
    {111, 111, Press::kDown},
    {112, 112, Press::kEnter},
    {113, 113, Press::kDown},
    {114, 114, Press::kRight},
    {115, 115, Press::kEnter},
    {116, 125, Press::kRight},
    {126, 135, Press::kLeft},
    {136, 136, Press::kDown},
    {137, 137, Press::kEnter},
    {138, 138, Press::kRight},
    {139, 139, Press::kDown},
    {140, 140, Press::kRight},
};

// The rows follow each other without gap or overlap and end at the last step.
constexpr bool Contiguous() {
    int next = 0;
    for (const Row& row : kScript) {
        // A row that does not start at the step after the previous row's last, or that ends before
        // it starts, breaks the cover; an edit like that fails the build through the static_assert
        // below.
        if (row.first != next || row.last < row.first)
            return false;
        next = row.last + 1;
    }
    // The last row must end at kSteps - 1, step 140, so that every step from 0 to 140 finds a row.
    return next == FunctionCheck::kSteps;
}
static_assert(Contiguous());

// The scan relies on the rows being in step order. Step 20 passes the rows ending at 0, 1, 12, 13,
// 14 and 15 and stops at 16..31, so it gives Right.
Press PressAt(int step) {
    for (const Row& row : kScript) {
        if (step <= row.last)
            return row.press;
    }
    return Press::kRight;  // not reached: the table covers every step
}

// Item indexes of the Adjust page's use selections.
constexpr int kUse = 0;
// This is compared only with the Shutter index. A list with nothing chosen (-1) matches neither
// index, so it takes no skip.
constexpr int kNoUse = 1;
// Step 15 without a shutter: the next press performs step 33.
constexpr int kShutterSkip = 17;

}  // namespace

FunctionCheck::FunctionCheck(ui::Button* function_chk, ui::Button* fun_next, ui::Button* fun_cancel,
                             std::function<void(trans::PushSwitch)> press,
                             const FunctionCheckSelections& selections, trans::PageHost& host)
    : function_chk_(function_chk),
      fun_next_(fun_next),
      fun_cancel_(fun_cancel),
      press_(std::move(press)),
      selections_(selections),
      host_(host) {
    function_chk_->OnClick = [this] { function_chkClick(); };
    fun_next_->OnClick = [this] { fun_nextClick(); };
    fun_cancel_->OnClick = [this] { fun_cancelClick(); };
}

void FunctionCheck::Perform(int step) {
    using trans::PushSwitch;
    switch (PressAt(step)) {
        case Press::kRight:
            press_(PushSwitch::kRight);
            break;
        case Press::kLeft:
            press_(PushSwitch::kLeft);
            break;
        case Press::kDown:
            press_(PushSwitch::kDown);
            break;
        case Press::kUp:
            press_(PushSwitch::kUp);
            break;
        case Press::kEnter:
            press_(PushSwitch::kEnter);
            break;
        // Perform changes step_ itself here. From 15 it adds 17 to make 32, and the increment in
        // fun_nextClick then makes 33, so steps 16..32 are never performed.
        case Press::kDownThenSkipWithoutShutter:
            press_(PushSwitch::kDown);
            if (selections_.ShutterUseIndex() == kNoUse)
                step_ += kShutterSkip;
            break;
        case Press::kDownWithExtSync:
            // Only index 0 presses. With EXT SYNC unused or nothing chosen, the step sends nothing
            // but still counts as done.
            if (selections_.ExtSyncUseIndex() == kUse)
                press_(PushSwitch::kDown);
            break;
    }
}

// A press made before the camera has answered the previous one is dropped by the push-switch
// operation, and the counter still moves on.
void FunctionCheck::fun_nextClick() {
    // Steps 0..140 each perform one press. The click after step 140 finds step_ at 141 and
    // performs nothing but the reset below.
    if (step_ >= 0 && step_ < kSteps)
        Perform(step_);
    if (step_ < kSteps) {
        ++step_;
    } else {
        // This resets to step 0, disables Next and Cancel and enables the Function check button,
        // which ends the run.
        step_ = 0;
        fun_next_->SetEnabled(false);
        fun_cancel_->SetEnabled(false);
        function_chk_->SetEnabled(true);
    }
    // The page's controls are enabled again and focus goes back to Next, so the operator can step
    // on without waiting for the camera's reply.
    host_.SetPageControlEnabled(true);
    ui::FocusGuard::GiveFocus(fun_next_);
}

void FunctionCheck::function_chkClick() {}

void FunctionCheck::fun_cancelClick() {}

}  // namespace pages
