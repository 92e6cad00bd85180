#pragma once

#include <QObject>
#include <QtQml/qqml.h>

#include "plugins/category-cleanup/CategoryCleanupModel.h"

namespace sorvi::categorycleanup {

// Makes the page model known to QML by name, so the page's bindings are checked against its
// properties (the plugin makes the model; QML never creates one).
struct CategoryCleanupModelForeign {
    Q_GADGET
    QML_FOREIGN(sorvi::categorycleanup::CategoryCleanupModel)
    QML_NAMED_ELEMENT(CategoryCleanupModel)
    QML_UNCREATABLE("The Category Cleanup plugin makes its model.")
};

// The page's texts as a value the page reads.
struct CategoryCleanupPageTextsForeign {
    Q_GADGET
    QML_FOREIGN(sorvi::categorycleanup::CategoryCleanupPageTexts)
    QML_ANONYMOUS
};

}  // namespace sorvi::categorycleanup
