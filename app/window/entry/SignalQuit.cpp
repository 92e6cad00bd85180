/*
 * Turns a caught quit signal into an ordinary end of the event loop: a socket notifier watches the
 * descriptor from catchQuitSignals(), and its activation takes the caught signals, announces one
 * and asks the application to quit.
 */
#include "app/window/entry/SignalQuit.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <vector>

#include "platform/QuitSignals.h"

namespace sorvi::window {

SignalQuit::SignalQuit(QObject* parent) : QObject(parent) {
    const platform::Result<int> readEnd = platform::catchQuitSignals();
    if (!readEnd) {
        std::fprintf(stderr, "Sorvi: quit signals are not caught (%s); a logout may cut a cleanup short\n",
                     readEnd.error().describe().c_str());
        // No notifier is made on this path, so catching() stays false.
        return;
    }
    m_readEnd = *readEnd;
    m_notifier = new QSocketNotifier(static_cast<qintptr>(m_readEnd), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SignalQuit::readSignals);
}

void SignalQuit::readSignals() {
    const std::vector<int> caught = platform::takeCaughtQuitSignals(m_readEnd);
    if (caught.empty()) return;
    // Several signals taken in one go make one quit, reported under the last in the list.
    const int signalNumber = caught.back();
    std::fprintf(stderr, "Sorvi: %s received, quitting\n", platform::quitSignalName(signalNumber).c_str());
    Q_EMIT quitRequested(signalNumber);
    QCoreApplication::quit();
}

}  // namespace sorvi::window
