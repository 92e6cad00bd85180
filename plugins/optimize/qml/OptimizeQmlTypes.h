#pragma once

#include <QObject>
#include <QtQml/qqml.h>

#include "plugins/optimize/OptimizeModel.h"

namespace sorvi::optimize {

// Makes the page model known to QML by name, so the page's bindings are checked against its
// properties (the plugin makes the model; QML never creates one).
struct OptimizeModelForeign {
    Q_GADGET
    QML_FOREIGN(sorvi::optimize::OptimizeModel)
    QML_NAMED_ELEMENT(OptimizeModel)
    QML_UNCREATABLE("The Optimize plugin makes its model.")
};

// The page's texts as a value the page reads.
struct OptimizePageTextsForeign {
    Q_GADGET
    QML_FOREIGN(sorvi::optimize::OptimizePageTexts)
    QML_ANONYMOUS
};

}  // namespace sorvi::optimize
