#pragma once

#include <QObject>
#include <QtQml/qqml.h>

#include "plugins/duplicates/DuplicatesModel.h"

namespace sorvi::duplicates {

// Makes the page model known to QML by name, so the page's bindings are checked against its
// properties (the plugin makes the model; QML never creates one).
struct DuplicatesModelForeign {
    Q_GADGET
    QML_FOREIGN(sorvi::duplicates::DuplicatesModel)
    QML_NAMED_ELEMENT(DuplicatesModel)
    QML_UNCREATABLE("The Duplicates plugin makes its model.")
};

// The page's texts as a value the page reads.
struct DuplicatesPageTextsForeign {
    Q_GADGET
    QML_FOREIGN(sorvi::duplicates::DuplicatesPageTexts)
    QML_ANONYMOUS
};

}  // namespace sorvi::duplicates
