#pragma once

#include <QObject>
#include <QtQml/qqml.h>

#include "AnalysisBrowserKeyboard.h"
#include "plugins/storage-analysis/StorageAnalysisModel.h"

namespace sorvi::storageanalysis {

// Makes the page model known to QML by name, so the page's bindings are checked against its
// properties (the plugin makes the model; QML never creates one).
struct StorageAnalysisModelForeign {
    Q_GADGET
    QML_FOREIGN(sorvi::storageanalysis::StorageAnalysisModel)
    QML_NAMED_ELEMENT(StorageAnalysisModel)
    QML_UNCREATABLE("The Storage Analysis plugin makes its model.")
};

}  // namespace sorvi::storageanalysis
