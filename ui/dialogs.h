// Every modal box and file dialog of the program goes through this one interface: QtDialogs
// shows them, ScriptedDialogs records and answers them in tests.
#pragma once

#include <QString>

namespace ui {

// The application title, also the title of the standard error box.
inline constexpr char16_t kApplicationTitle[] = u"Camera Adjust";

// The text the standard error box shows: the message, followed by a full stop when its last
// character sorts after '.' (so "... ErrorCode = -1" ends in "-1.", and a message ending in
// '.' or a blank gets none).
QString ErrorBoxText(const QString& message);

// Turns a filter of "description|patterns|description|patterns" pairs, patterns separated by
// ';', into the form QFileDialog takes ("description (patterns);;...").
QString QtFileFilter(const QString& filter);

class Dialogs {
  public:
    virtual ~Dialogs() = default;

    // A modal box with one OK button; returns when the operator has closed it.
    virtual void Message(const QString& text, const QString& title) = 0;
    // The standard error box: error icon, one OK button, the application title, ErrorBoxText.
    virtual void ErrorBox(const QString& text) = 0;
    // The box with which the program gives up: `text` with `title`, and `details` below it as
    // the box's informative text (started from the desktop menu, the program has no terminal
    // to say why). Error boxes still open beneath it close first: what they reported is in
    // `details`, and one box says it.
    virtual void GiveUpBox(const QString& text, const QString& title, const QString& details) = 0;
    // A Yes/No box; true for Yes. No is the answer to Return and to Escape.
    virtual bool Confirm(const QString& text, const QString& title) = 0;
    // File dialogs starting at file_name with the filter above; an empty text when cancelled.
    virtual QString OpenFile(const QString& filter, const QString& file_name) = 0;
    virtual QString SaveFile(const QString& filter, const QString& file_name) = 0;
    // The program ends: every box still open closes at once as if the operator had closed
    // it (Confirm answers No, a file dialog is cancelled), and a box asked for later returns
    // at once the same way, so no handler on the stack keeps the program alive.
    virtual void CloseAll() = 0;
};

}  // namespace ui
