#pragma once

#include <QAbstractItemModel>
#include <QObject>
#include <QtQml/qqml.h>

#include "ui-kit/qml/ReviewListModel.h"

namespace sorvi::kit {

// Makes the list model's base class known to the QML tooling (Qt 6.4 ships no description of
// it), so QML that uses ReviewListModel can be checked.
struct AbstractItemModelForeign {
    Q_GADGET
    QML_FOREIGN(QAbstractItemModel)
    QML_ANONYMOUS
};

// The review list model (built in SorviKitModels, which plugins link) as a QML type.
struct ReviewListModelForeign {
    Q_GADGET
    QML_FOREIGN(sorvi::kit::ReviewListModel)
    QML_NAMED_ELEMENT(ReviewListModel)
};

}  // namespace sorvi::kit
