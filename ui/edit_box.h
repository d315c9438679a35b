// A one-line edit box. OnChange runs on every actual change of the text, typed or set by code.
// MaxLength limits what the operator types (0 means no limit); text set by code is kept whole,
// as the original's edit control did. A box the operator cannot type into (disabled, read-only,
// or on a disabled page) keeps its text against accessibility edits too.
#pragma once

#include <QLineEdit>

#include "ui/control.h"
#include "ui/handler.h"

namespace ui {

class EditBox : public Control<QLineEdit> {
  public:
    EditBox(QWidget* parent, const QString& name, const QRect& geometry, const QString& text = {});

    QString Text() const { return text(); }
    void SetText(const QString& text);

    int MaxLength() const { return max_length_; }
    void SetMaxLength(int max_length);

    // A null character shows the text as typed; any other shows each character as it.
    QChar PasswordChar() const { return password_char_; }
    void SetPasswordChar(QChar password_char);

    bool ReadOnly() const { return isReadOnly(); }
    void SetReadOnly(bool read_only) { setReadOnly(read_only); }

    // Gives the box the input focus with its whole text selected, so typing replaces it.
    void SelectAllAndFocus();

    Handler OnChange;

  private:
    int max_length_ = 0;
    QString accepted_text_;  // the text as code or the operator last left it
    QChar password_char_;
    bool code_change_ = false;
};

}  // namespace ui
