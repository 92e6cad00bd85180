#pragma once

#include <QObject>
#include <QtQml/qqml.h>

#include "ChartStyle.h"
#include "plugins/space-history/SpaceHistoryModel.h"

namespace sorvi::spacehistory {

// Makes the page model known to QML by name, so the page's bindings are checked against its
// properties (the plugin makes the model; QML never creates one).
struct SpaceHistoryModelForeign {
    Q_GADGET
    QML_FOREIGN(sorvi::spacehistory::SpaceHistoryModel)
    QML_NAMED_ELEMENT(SpaceHistoryModel)
    QML_UNCREATABLE("The Space History plugin makes its model.")
};

}  // namespace sorvi::spacehistory
