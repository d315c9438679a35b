/*
 * Queues each posted call for the event loop of context's thread.
 */
#include "serial/qt_event_loop_poster.h"

#include <QMetaObject>

namespace serial {

void QtEventLoopPoster::Post(std::function<void()> work) {
    QMetaObject::invokeMethod(context_, std::move(work), Qt::QueuedConnection);
}

}  // namespace serial
