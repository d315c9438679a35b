#include "serial/qt_end_signals.h"

#include "serial/end_signals.h"

namespace serial {

QtEndSignals::QtEndSignals(std::function<void(int signal)> end) {
    if (EndSignalDescriptor() < 0)
        return;
    notifier_ = std::make_unique<QSocketNotifier>(EndSignalDescriptor(), QSocketNotifier::Read);
    // The descriptor stays readable: the notifier is silenced after its one call.
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(),
                     [notifier = notifier_.get(), end = std::move(end)] {
                         notifier->setEnabled(false);
                         end(EndSignal());
                     });
}

}  // namespace serial
