// Edit box over QLineEdit; see edit_box.h.
#include "ui/edit_box.h"

#include <QApplication>
#include <QProxyStyle>
#include <QValidator>

namespace ui {

namespace {

// QLineEdit's own maximum length would also cut text set by code; a validator only refuses
// edits that make the text longer than the limit.
class LengthLimit : public QValidator {
  public:
    LengthLimit(int max_length, QObject* parent) : QValidator(parent), max_length_(max_length) {}

    State validate(QString& input, int&) const override {
        return input.size() > max_length_ ? Invalid : Acceptable;
    }

  private:
    int max_length_;
};

// The password character through the style: a style sheet would do it too, but it puts back the
// style's own palette, whose disabled text is unreadable.
class PasswordStyle : public QProxyStyle {
  public:
    explicit PasswordStyle(QChar password_char) : password_char_(password_char) {}

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override {
        if (hint == SH_LineEdit_PasswordCharacter)
            return password_char_.unicode();
        if (hint == SH_LineEdit_PasswordMaskDelay)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }

  private:
    QChar password_char_;
};

}  // namespace

EditBox::EditBox(QWidget* parent, const QString& name, const QRect& geometry, const QString& text)
    : Control(parent, name, geometry) {
    SetLabelName(this, {});  // named by its own name until a label beside it names it
    setText(text);
    accepted_text_ = text;
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (code_change_) {
            return;
        }
        // Only an accessibility edit changes a box that takes no typing: it is turned back.
        if (isReadOnly() || !OperatorCanReach(this)) {
            CodeChange guard(code_change_);
            setText(accepted_text_);
            return;
        }
        accepted_text_ = this->text();
        RunHandler(OnChange);
    });
}

void EditBox::SetText(const QString& text) {
    if (text == this->text()) {
        return;
    }
    {
        CodeChange guard(code_change_);
        setText(text);
    }
    accepted_text_ = text;
    CallHandler(OnChange);
}

void EditBox::SetMaxLength(int max_length) {
    max_length_ = max_length > 0 ? max_length : 0;
    const QValidator* old = validator();
    setValidator(max_length_ > 0 ? new LengthLimit(max_length_, this) : nullptr);
    delete old;
}

void EditBox::SetPasswordChar(QChar password_char) {
    password_char_ = password_char;
    QStyle* old = style() != QApplication::style() ? style() : nullptr;
    if (password_char.isNull()) {
        setEchoMode(QLineEdit::Normal);
        setStyle(nullptr);
    } else {
        setEchoMode(QLineEdit::Password);
        auto* password_style = new PasswordStyle(password_char);
        password_style->setParent(this);
        setStyle(password_style);
    }
    delete old;
}

void EditBox::SelectAllAndFocus() {
    setFocus(Qt::OtherFocusReason);
    selectAll();
}

}  // namespace ui
