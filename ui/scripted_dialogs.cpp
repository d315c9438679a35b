// Recording, answering and holding dialogs for tests; see scripted_dialogs.h.
#include "ui/scripted_dialogs.h"

#include <QEventLoop>
#include <QTimer>
#include <QtGlobal>

#include <utility>

namespace ui {

namespace {

// A minute, in milliseconds: MaybeHold quits a held box's loop with a warning after this long.
constexpr int kHoldLimitMs = 60000;

}  // namespace

void ScriptedDialogs::Message(const QString& text, const QString& title) {
    Record(Kind::Message, text, title, {});
    MaybeHold();
}

void ScriptedDialogs::ErrorBox(const QString& text) {
    Record(Kind::ErrorBox, ErrorBoxText(text), QString::fromUtf16(kApplicationTitle), {});
    MaybeHold();
}

void ScriptedDialogs::GiveUpBox(const QString& text, const QString& title, const QString& details) {
    // A quit loop stays in held_loops_ until its exec returns, so Record still counts it; the
    // count is taken off open_beneath. Example: two held boxes, one an ErrorBox, give open_beneath
    // 2 − 1 = 1.
    int closed = 0;
    for (int i = 0; i < held_loops_.size(); ++i) {
        if (held_kinds_[i] == Kind::ErrorBox) {
            held_loops_[i]->quit();
            ++closed;
        }
    }
    Record(Kind::Message, text, title, {});
    calls_.last().details = details;
    // A box whose loop has been told to quit is closed, though its call returns later.
    calls_.last().open_beneath -= closed;
    MaybeHold();
}

bool ScriptedDialogs::Confirm(const QString& text, const QString& title) {
    // After CloseAll every Confirm answers No; otherwise the queue comes before the default.
    const bool answer = closed_                      ? false
                        : confirm_answers_.isEmpty() ? default_confirm_
                                                     : confirm_answers_.dequeue();
    Record(Kind::Confirm, text, title, answer ? QStringLiteral("Yes") : QStringLiteral("No"));
    MaybeHold();
    return answer;
}

QString ScriptedDialogs::OpenFile(const QString& filter, const QString& file_name) {
    const QString answer = NextFileName();
    Record(Kind::OpenFile, file_name, filter, answer);
    MaybeHold();
    return answer;
}

QString ScriptedDialogs::SaveFile(const QString& filter, const QString& file_name) {
    const QString answer = NextFileName();
    Record(Kind::SaveFile, file_name, filter, answer);
    MaybeHold();
    return answer;
}

QString ScriptedDialogs::NextFileName() {
    if (closed_)
        return {};
    // An empty answer stands for a cancelled dialog, as it does after CloseAll.
    return file_answers_.isEmpty() ? default_file_name_ : file_answers_.dequeue();
}

void ScriptedDialogs::CloseAll() {
    closed_ = true;
    hold_next_ = false;
    for (QEventLoop* loop : held_loops_)
        loop->quit();
}

void ScriptedDialogs::HoldNextBox(std::function<void()> while_open) {
    hold_next_ = true;
    // Replaces any while_open set earlier that has not run yet.
    while_open_ = std::move(while_open);
}

void ScriptedDialogs::Release() {
    hold_next_ = false;
    // open_loop_ is the innermost held box, so only that one closes; with none open, only the hold
    // is dropped.
    if (open_loop_ != nullptr) {
        open_loop_->quit();
    }
}

bool ScriptedDialogs::WhileNextBoxOpen(const std::function<void()>& while_open, int timeout_ms) {
    // The count of closed boxes, not BoxOpen, tells whether the box has opened and closed, since
    // the box opens and closes inside the wait.
    const int closed_before = boxes_closed_;
    HoldNextBox([this, while_open] {
        if (while_open) {
            while_open();
        }
        Release();
    });
    QEventLoop wait;
    // Waits can nest; each restores the one outside it.
    QEventLoop* outer = std::exchange(waiting_, &wait);
    QTimer::singleShot(timeout_ms, &wait, [&] {
        // A box open now closes by itself once while_open is done; only a box that never
        // opened times out.
        if (open_loop_ == nullptr) {
            wait.quit();
        }
    });
    if (boxes_closed_ == closed_before) {
        wait.exec();
    }
    waiting_ = outer;
    if (boxes_closed_ == closed_before) {
        // No box came: the hold is undone so a later, unrelated box is not held and the callback
        // never runs.
        hold_next_ = false;
        while_open_ = nullptr;
        return false;
    }
    return true;
}

void ScriptedDialogs::Record(Kind kind, const QString& text, const QString& title,
                             const QString& answer) {
    // open_beneath is taken before MaybeHold appends this box's loop, so the first held box
    // records 0.
    calls_.append({kind, text, title, answer, {}, static_cast<int>(held_loops_.size())});
}

// A held box spins its own loop, like QMessageBox::exec, until released.
void ScriptedDialogs::MaybeHold() {
    if (!hold_next_ || closed_) {
        return;
    }
    hold_next_ = false;
    QEventLoop loop;
    QEventLoop* outer = std::exchange(open_loop_, &loop);
    held_loops_.append(&loop);
    held_kinds_.append(calls_.last().kind);
    // A zero timer runs while_open once loop.exec has started, that is, with the box already open.
    if (auto while_open = std::exchange(while_open_, nullptr)) {
        QTimer::singleShot(0, &loop, while_open);
    }
    QTimer::singleShot(kHoldLimitMs, &loop, [&loop] {
        qWarning("A held box was never released; releasing it now");
        loop.quit();
    });
    loop.exec();
    // The kind goes first, while indexOf can still find this loop.
    held_kinds_.removeAt(held_loops_.indexOf(&loop));
    held_loops_.removeAll(&loop);
    open_loop_ = outer;
    // WhileNextBoxOpen compares this count to see that a box has come and gone.
    ++boxes_closed_;
    if (waiting_ != nullptr) {
        // Ends the wait once the handler that showed the box has returned to the event loop.
        waiting_->quit();
    }
}

}  // namespace ui
