// Dialogs for tests: every call is recorded in order; Confirm and the file dialogs take their
// answers from queues (a default when the queue is empty). A box can be held open: the call
// then spins a nested event loop, as a real modal box does, until Release(), so a test can
// show what happens while a handler waits on a box (timers fire; queued work runs).
#pragma once

#include <QList>
#include <QQueue>
#include <QString>

#include <functional>

#include "ui/dialogs.h"

class QEventLoop;

namespace ui {

class ScriptedDialogs : public Dialogs {
  public:
    enum class Kind { Message, ErrorBox, Confirm, OpenFile, SaveFile };

    struct Call {
        Kind kind;
        // The text shown (for ErrorBox with its full stop), or the start file name.
        QString text;
        // The title shown, or the filter of a file dialog.
        QString title;
        // What the call answered: "Yes"/"No", the file name, or empty.
        QString answer;
        // A give-up box's informative text.
        QString details;
        // Boxes still open beneath this one when it was shown.
        int open_beneath = 0;
    };

    void Message(const QString& text, const QString& title) override;
    void ErrorBox(const QString& text) override;
    // Closes the held error boxes first, as the program's own dialogs do.
    void GiveUpBox(const QString& text, const QString& title, const QString& details) override;
    bool Confirm(const QString& text, const QString& title) override;
    QString OpenFile(const QString& filter, const QString& file_name) override;
    QString SaveFile(const QString& filter, const QString& file_name) override;
    // Releases every held box; later boxes are recorded, never held, and answer No or
    // cancelled, as the program's own dialogs do once it has ended.
    void CloseAll() override;

    const QList<Call>& Calls() const { return calls_; }
    void ClearCalls() { calls_.clear(); }

    void QueueConfirm(bool answer) { confirm_answers_.enqueue(answer); }
    void SetDefaultConfirm(bool answer) { default_confirm_ = answer; }
    // Answers for OpenFile and SaveFile, in order; an empty text is a cancelled dialog.
    void QueueFileName(const QString& file_name) { file_answers_.enqueue(file_name); }
    void SetDefaultFileName(const QString& file_name) { default_file_name_ = file_name; }

    // Holds the next box open until Release(). while_open, if given, runs once inside the
    // box's nested loop as soon as the box is open: the place for a test to look at the
    // program while the handler waits on the box, and to call Release() when done. A held
    // box is released by itself after a minute, with a warning, so a test cannot hang.
    void HoldNextBox(std::function<void()> while_open = {});
    // Closes the held box (or, if none is open yet, stops holding the next one).
    void Release();
    bool BoxOpen() const { return open_loop_ != nullptr; }

    // Waits for a box: spins the event loop until the next box opens, runs while_open inside
    // it, closes it, and returns once the box's call has returned. False when no box opened
    // within timeout_ms.
    bool WhileNextBoxOpen(const std::function<void()>& while_open, int timeout_ms = 10000);

  private:
    void Record(Kind kind, const QString& text, const QString& title, const QString& answer);
    void MaybeHold();
    QString NextFileName();

    QList<Call> calls_;
    QQueue<bool> confirm_answers_;
    QQueue<QString> file_answers_;
    bool default_confirm_ = true;
    QString default_file_name_;
    bool hold_next_ = false;
    std::function<void()> while_open_;
    QEventLoop* open_loop_ = nullptr;
    QEventLoop* waiting_ = nullptr;
    QList<QEventLoop*> held_loops_;  // innermost last
    QList<Kind> held_kinds_;         // of the boxes held_loops_ hold
    bool closed_ = false;
    int boxes_closed_ = 0;
};

}  // namespace ui
