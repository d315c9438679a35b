// The text rules shared by every implementation of Dialogs.
#include "ui/dialogs.h"

#include <QStringList>

namespace ui {

QString ErrorBoxText(const QString& message) {
    // An empty message comes back unchanged; a message ending in ')' or '!' sorts below '.' and
    // gets no full stop either.
    if (!message.isEmpty() && message.back().unicode() > u'.') {
        return message + QLatin1Char('.');
    }
    return message;
}

QString QtFileFilter(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList entries;
    // Steps through the parts two at a time and drops a trailing description that has no patterns,
    // so "Images|*.png;*.jpg" becomes "Images (*.png *.jpg)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        entries.append(parts[i] + QStringLiteral(" (") + patterns.trimmed() + QLatin1Char(')'));
    }
    return entries.join(QStringLiteral(";;"));
}

}  // namespace ui
