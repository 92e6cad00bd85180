#pragma once

#include <QObject>
#include <QtQml/qqml.h>

#include "plugins/project-cleanup/ProjectCleanupModel.h"

namespace sorvi::projectcleanup {

// Makes the page model known to QML by name, so the page's bindings are checked against its
// properties (the plugin makes the model; QML never creates one).
struct ProjectCleanupModelForeign {
    Q_GADGET
    QML_FOREIGN(sorvi::projectcleanup::ProjectCleanupModel)
    QML_NAMED_ELEMENT(ProjectCleanupModel)
    QML_UNCREATABLE("The Project Cleanup plugin makes its model.")
};

// The list model of the shown projects, which the model owns.
struct ProjectCleanupListForeign {
    Q_GADGET
    QML_FOREIGN(sorvi::projectcleanup::ProjectCleanupList)
    QML_NAMED_ELEMENT(ProjectCleanupList)
    QML_UNCREATABLE("The Project Cleanup model makes its list.")
};

// The page's texts as a value the page reads.
struct ProjectCleanupPageTextsForeign {
    Q_GADGET
    QML_FOREIGN(sorvi::projectcleanup::ProjectCleanupPageTexts)
    QML_ANONYMOUS
};

}  // namespace sorvi::projectcleanup
