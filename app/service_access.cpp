/*
 * Shows the Debug and CCD Defect tabs when the right code is typed. A double-click on the title
 * label does something only while Data Write is active. It hides both tabs if Debug shows,
 * otherwise closes an open box, otherwise opens the box with its mask selected. Each change of the
 * box's text either shows both tabs, counts a wrong non-empty text, or closes the box once the
 * limit is reached.
 */
#include "app/service_access.h"

#include <QString>

#include "transactions/sequencer.h"
#include "ui/edit_box.h"
#include "ui/label.h"
#include "ui/page_control.h"

namespace app {

namespace {

// The code typed over the selected mask, or in front of it.
bool Accepted(const QString& text) {
    return text == u"qzkw" || text == u"qzkw****" || text == u"QZKW" || text == u"QZKW****";
}

}  // namespace

ServiceAccess::ServiceAccess(ui::PageControl& pages, ui::Label& lblpass, ui::EditBox& password)
    : pages_(pages), lblpass_(lblpass), password_(password) {}

void ServiceAccess::ShowBox(bool shown) {
    lblpass_.SetVisible(shown);
    password_.SetVisible(shown);
}

void ServiceAccess::Label8DblClick() {
    if (pages_.ActivePageIndex() != trans::kPageDataWrite)
        return;
    if (pages_.TabVisible(trans::kPageDebug)) {
        ShowBox(false);
        pages_.SetTabVisible(trans::kPageDebug, false);
        pages_.SetTabVisible(trans::kPageCcdDefect, false);
        return;
    }
    if (lblpass_.Visible()) {
        ShowBox(false);
        return;
    }
    password_.SetText(QStringLiteral("****"));
    ShowBox(true);
    attempts_ = 0;  // also undoes what resetting the mask counted
    password_.SelectAllAndFocus();
}

void ServiceAccess::passwordChange() {
    const QString text = password_.Text();
    if (Accepted(text)) {
        pages_.SetTabVisible(trans::kPageDebug, true);
        pages_.SetTabVisible(trans::kPageCcdDefect, true);
        ShowBox(false);
        return;
    }
    // With kAttemptLimit 3, three wrong non-empty texts raise the count from 0 to 3, and the next
    // change of any kind closes the box and resets the count. Empty texts are not counted.
    if (attempts_ < kAttemptLimit) {
        if (!text.isEmpty())
            ++attempts_;
        return;
    }
    ShowBox(false);
    attempts_ = 0;
}

}  // namespace app
