#pragma once

#include <QObject>
#include <QtQml/qqml.h>

#include "plugins/installers/InstallersModel.h"

namespace sorvi::installers {

// Makes the page model known to QML by name, so the page's bindings are checked against its
// properties (the plugin makes the model; QML never creates one).
struct InstallersModelForeign {
    Q_GADGET
    QML_FOREIGN(sorvi::installers::InstallersModel)
    QML_NAMED_ELEMENT(InstallersModel)
    QML_UNCREATABLE("The Installer Cleanup plugin makes its model.")
};

// The page's texts as a value the page reads.
struct InstallersPageTextsForeign {
    Q_GADGET
    QML_FOREIGN(sorvi::installers::InstallersPageTexts)
    QML_ANONYMOUS
};

}  // namespace sorvi::installers
