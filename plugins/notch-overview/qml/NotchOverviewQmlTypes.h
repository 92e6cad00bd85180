#pragma once

#include <QObject>
#include <QtQml/qqml.h>

#include "plugins/notch-overview/NotchOverviewCoordinator.h"
#include "plugins/notch-overview/NotchOverviewSettings.h"

namespace sorvi::notch {

// The coordinator and the settings object, known to QML by name so that the panel's content and
// the settings section are checked against their properties (the plugin makes both).
struct NotchOverviewCoordinatorForeign {
    Q_GADGET
    QML_FOREIGN(sorvi::notch::NotchOverviewCoordinator)
    QML_NAMED_ELEMENT(NotchOverviewCoordinator)
    QML_UNCREATABLE("The Notch Overview plugin makes its coordinator.")
};

struct NotchOverviewSettingsForeign {
    Q_GADGET
    QML_FOREIGN(sorvi::notch::NotchOverviewSettings)
    QML_NAMED_ELEMENT(NotchOverviewSettings)
    QML_UNCREATABLE("The Notch Overview plugin makes its settings.")
};

}  // namespace sorvi::notch
