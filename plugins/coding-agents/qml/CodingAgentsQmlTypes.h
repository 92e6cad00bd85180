#pragma once

#include <QObject>
#include <QtQml/qqml.h>

#include "plugins/coding-agents/CodingAgentSessionsModel.h"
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

// The session viewer's model, made by the Coding Agents model for one history entry.
struct CodingAgentSessionsModelForeign {
    Q_GADGET
    QML_FOREIGN(sorvi::codingagentsfeature::CodingAgentSessionsModel)
    QML_NAMED_ELEMENT(CodingAgentSessionsModel)
    QML_UNCREATABLE("The Coding Agents model makes the session viewer's model.")
};

}  // namespace sorvi::codingagentsfeature
