// A multi-line text box holding lines of text.
#pragma once

#include <QPlainTextEdit>
#include <QStringList>

#include "ui/control.h"

namespace ui {

class Memo : public Control<QPlainTextEdit> {
  public:
    Memo(QWidget* parent, const QString& name, const QRect& geometry,
         const QStringList& lines = {});

    QStringList Lines() const;
    void SetLines(const QStringList& lines);
    void Clear() { clear(); }
    // Appends one line at the end.
    void Add(const QString& line) { appendPlainText(line); }

    bool ReadOnly() const { return isReadOnly(); }
    void SetReadOnly(bool read_only) { setReadOnly(read_only); }
};

}  // namespace ui
