#pragma once

#include <QObject>
#include <QtQml/qqml.h>

#include "plugins/coding-agents/CodingAgentsModel.h"
#include "plugins/coding-agents/CodingAgentsPageState.h"

namespace sorvi::codingagentsfeature {

// Makes the page model known to QML by name, so the page's bindings are checked against its
// properties (the plugin makes the model; QML never creates one).
struct CodingAgentsModelForeign {
    Q_GADGET
    QML_FOREIGN(sorvi::codingagentsfeature::CodingAgentsModel)
    QML_NAMED_ELEMENT(CodingAgentsModel)
    QML_UNCREATABLE("The Coding Agents plugin makes its model.")
};

// The page's own state: the page makes one when it is built.
struct CodingAgentsPageStateForeign {
    Q_GADGET
    QML_FOREIGN(sorvi::codingagentsfeature::CodingAgentsPageState)
    QML_NAMED_ELEMENT(CodingAgentsPageState)
};

}  // namespace sorvi::codingagentsfeature
