#pragma once

#include <QObject>
#include <QtQml/qqml.h>

#include "plugins/icloud-cleanup/ICloudCleanupModel.h"

namespace sorvi::icloudcleanup {

// Makes the page model known to QML by name, so the page's bindings are checked against its
// properties (the plugin makes the model; QML never creates one).
struct ICloudCleanupModelForeign {
    Q_GADGET
    QML_FOREIGN(sorvi::icloudcleanup::ICloudCleanupModel)
    QML_NAMED_ELEMENT(ICloudCleanupModel)
    QML_UNCREATABLE("The iCloud Cleanup plugin makes its model.")
};

// The page's texts as a value the page reads.
struct ICloudCleanupPageTextsForeign {
    Q_GADGET
    QML_FOREIGN(sorvi::icloudcleanup::ICloudCleanupPageTexts)
    QML_ANONYMOUS
};

}  // namespace sorvi::icloudcleanup
