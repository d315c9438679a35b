// Event handlers of the controls. A handler reached through the operator's action runs at the
// edge of the event loop, so an exception from it must be caught there and shown; a handler
// reached because code set a value runs inside that code, and its exception goes back to it.
#pragma once

#include <QString>

#include <functional>

namespace ui {

using Handler = std::function<void()>;

// Receives the message of an exception that escaped a handler run from the event loop.
// The window installs the standard error box here; the default writes a warning.
void SetExceptionReporter(std::function<void(const QString& message)> reporter);

// Runs a handler from the event loop: exceptions end at the reporter.
void RunHandler(const Handler& handler);

// Runs a handler inside the code that changed the value: exceptions propagate.
inline void CallHandler(const Handler& handler) {
    if (handler) {
        handler();
    }
}

}  // namespace ui
