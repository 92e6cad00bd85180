#pragma once

#include <QObject>
#include <QtQml/qqml.h>

#include "plugins/uninstall/UninstallModel.h"

namespace sorvi::uninstall {

// Makes the page model known to QML by name, so the page's bindings are checked against its
// properties (the plugin makes the model; QML never creates one).
struct UninstallModelForeign {
    Q_GADGET
    QML_FOREIGN(sorvi::uninstall::UninstallModel)
    QML_NAMED_ELEMENT(UninstallModel)
    QML_UNCREATABLE("The Uninstall plugin makes its model.")
};

// The page's texts as a value the page reads.
struct UninstallPageTextsForeign {
    Q_GADGET
    QML_FOREIGN(sorvi::uninstall::UninstallPageTexts)
    QML_ANONYMOUS
};

}  // namespace sorvi::uninstall
