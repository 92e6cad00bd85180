/*
 * Stores the page and the alert and notifies their bindings.
 */
#include "app/window/entry/StandaloneShellModel.h"

namespace sorvi::window {

void StandaloneShellModel::setSelection(const QString& selection) {
    if (selection == m_selection) {
        return;
    }
    m_selection = selection;
    Q_EMIT selectionChanged();
}

void StandaloneShellModel::setAlertMessage(const QString& message) {
    // Without an equality check, setting the same text again still notifies.
    m_alertMessage = message;
    Q_EMIT alertMessageChanged();
}

}  // namespace sorvi::window
