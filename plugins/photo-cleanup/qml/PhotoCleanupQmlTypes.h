#pragma once

#include <QObject>
#include <QtQml/qqml.h>

#include "PhotoImageProvider.h"
#include "plugins/photo-cleanup/PhotoCleanupModel.h"
#include "plugins/photo-cleanup/PhotoContentRows.h"
#include "plugins/photo-cleanup/PhotoReviewDeck.h"

namespace sorvi::photocleanup {

// Makes the page model known to QML by name, so the page's bindings are checked against its
// properties (the plugin makes the model; QML never creates one).
struct PhotoCleanupModelForeign {
    Q_GADGET
    QML_FOREIGN(sorvi::photocleanup::PhotoCleanupModel)
    QML_NAMED_ELEMENT(PhotoCleanupModel)
    QML_UNCREATABLE("The Photo Cleanup plugin makes its model.")
};

// The rows of a category's list and what the review sheet shows, made by the views over the
// page's model.
struct PhotoContentRowsForeign {
    Q_GADGET
    QML_FOREIGN(sorvi::photocleanup::PhotoContentRows)
    QML_NAMED_ELEMENT(PhotoContentRows)
};

struct PhotoReviewDeckForeign {
    Q_GADGET
    QML_FOREIGN(sorvi::photocleanup::PhotoReviewDeck)
    QML_NAMED_ELEMENT(PhotoReviewDeck)
};

}  // namespace sorvi::photocleanup
