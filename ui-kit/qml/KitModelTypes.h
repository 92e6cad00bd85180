#pragma once

#include <QAbstractItemModel>
#include <QObject>
#include <QtQml/qqml.h>

#include "ui-kit/qml/ProtectionListService.h"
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

// A context's protection-list service (SorviKitModels), the type of ProtectionListSheet.service.
struct ProtectionListServiceForeign {
    Q_GADGET
    QML_FOREIGN(sorvi::kit::ProtectionListService)
    QML_NAMED_ELEMENT(ProtectionListService)
    QML_UNCREATABLE("A page model or the application makes it over a protection-list service.")
};

}  // namespace sorvi::kit
