// The event-loop edge for handlers: what VCL's application object did with an exception that
// reached the message loop.
#include "ui/handler.h"

#include <QtGlobal>

#include <exception>
#include <utility>

namespace ui {

namespace {

std::function<void(const QString&)>& Reporter() {
    static std::function<void(const QString&)> reporter;
    return reporter;
}

void Report(const QString& message) {
    if (Reporter()) {
        Reporter()(message);
    } else {
        qWarning("Unhandled exception in a handler: %s", qUtf8Printable(message));
    }
}

}  // namespace

void SetExceptionReporter(std::function<void(const QString& message)> reporter) {
    Reporter() = std::move(reporter);
}

void RunHandler(const Handler& handler) {
    if (!handler) {
        return;
    }
    try {
        handler();
    } catch (const std::exception& e) {
        Report(QString::fromUtf8(e.what()));
    } catch (...) {
        Report(QStringLiteral("Unknown exception"));
    }
}

}  // namespace ui
