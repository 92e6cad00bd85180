#include "app/window/entry/StandaloneShellModel.h"

namespace sorvi::window {

void StandaloneShellModel::setSelection(const QString& selection) {
    if (selection == m_selection) {
        return;
    }
    m_selection = selection;
    emit selectionChanged();
}

void StandaloneShellModel::setAlertMessage(const QString& message) {
    m_alertMessage = message;
    emit alertMessageChanged();
}

}  // namespace sorvi::window
