#pragma once

#include <QObject>
#include <QtQml/qqml.h>

#include "PhotoImageProvider.h"
#include "plugins/photo-cleanup/PhotoCleanupModel.h"

namespace sorvi::photocleanup {

// Makes the page model known to QML by name, so the page's bindings are checked against its
// properties (the plugin makes the model; QML never creates one).
struct PhotoCleanupModelForeign {
    Q_GADGET
    QML_FOREIGN(sorvi::photocleanup::PhotoCleanupModel)
    QML_NAMED_ELEMENT(PhotoCleanupModel)
    QML_UNCREATABLE("The Photo Cleanup plugin makes its model.")
};

}  // namespace sorvi::photocleanup
