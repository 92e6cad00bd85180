#pragma once

#include <QObject>
#include <QtQml/qqml.h>

#include "plugins/smart-clean/SmartCleanModel.h"

namespace sorvi::smartclean {

// Makes the page model known to QML by name, so the page's bindings are checked against its
// properties (the plugin makes the model; QML never creates one).
struct SmartCleanModelForeign {
    Q_GADGET
    QML_FOREIGN(sorvi::smartclean::SmartCleanModel)
    QML_NAMED_ELEMENT(SmartCleanModel)
    QML_UNCREATABLE("The Smart Clean plugin makes its model.")
};

// The page's texts as a value the page reads.
struct SmartCleanPageTextsForeign {
    Q_GADGET
    QML_FOREIGN(sorvi::smartclean::SmartCleanPageTexts)
    QML_ANONYMOUS
};

}  // namespace sorvi::smartclean
