#pragma once

#include <QObject>

class QSocketNotifier;

namespace sorvi::window {

// Makes the quit signals (SIGTERM as a logout or a service manager sends it, SIGHUP, SIGINT;
// platform/QuitSignals.h) quit the application the way its menu's Quit does: the event loop
// ends, the window and the models are taken down, and the application object, as on every quit,
// waits for the removal that runs to end and record itself (its history event and the feature's
// last-clean figures). Their default action would end the process mid-removal with nothing
// recorded. Signals that come while the application finishes are caught too and change nothing.
// Main thread; create it once the application object exists. Where the signals cannot be
// caught it says so on standard error and leaves their default action.
class SignalQuit final : public QObject {
    Q_OBJECT

public:
    explicit SignalQuit(QObject* parent = nullptr);

    // Whether the signals are caught.
    [[nodiscard]] bool catching() const noexcept { return m_notifier != nullptr; }

Q_SIGNALS:
    // A quit signal arrived; the application's quit was asked for right after.
    void quitRequested(int signalNumber);

private:
    void readSignals();

    int m_readEnd = -1;
    QSocketNotifier* m_notifier = nullptr;
};

}  // namespace sorvi::window
