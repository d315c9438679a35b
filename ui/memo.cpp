// Multi-line text box over QPlainTextEdit; see memo.h.
#include "ui/memo.h"

namespace ui {

Memo::Memo(QWidget* parent, const QString& name, const QRect& geometry, const QStringList& lines)
    : Control(parent, name, geometry) {
    SetLabelName(this, {});  // named by its own name until a label beside it names it
    SetLines(lines);
}

QStringList Memo::Lines() const {
    const QString text = toPlainText();
    if (text.isEmpty() && blockCount() <= 1) {
        return {};
    }
    return text.split(QLatin1Char('\n'));
}

void Memo::SetLines(const QStringList& lines) {
    clear();
    for (const QString& line : lines) {
        appendPlainText(line);
    }
}

}  // namespace ui
