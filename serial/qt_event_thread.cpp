/*
 * Queues each posted call on the loop of the thread owning context.
 */
#include "serial/qt_event_thread.h"

#include <QMetaObject>

namespace serial {

void QtEventThread::Post(std::function<void()> work) {
    QMetaObject::invokeMethod(context_, std::move(work), Qt::QueuedConnection);
}

}  // namespace serial
