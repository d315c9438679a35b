/*
 * Queues work to run later on the thread of context_, through its event loop.
 */
#include "app/qt_event_thread.h"

#include <QMetaObject>

namespace app {

void QtEventThread::Post(std::function<void()> work) {
    QMetaObject::invokeMethod(context_, std::move(work), Qt::QueuedConnection);
}

}  // namespace app
