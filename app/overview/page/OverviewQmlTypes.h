#pragma once

#include <QObject>
#include <QtQml/qqml.h>

#include "app/overview/models/ProcessListModel.h"

namespace sorvi::overview {

// Makes the process table's model known to QML as a value the page reads (not creatable).
struct ProcessListModelForeign {
    Q_GADGET
    QML_FOREIGN(sorvi::overview::ProcessListModel)
    QML_ANONYMOUS
};

}  // namespace sorvi::overview
