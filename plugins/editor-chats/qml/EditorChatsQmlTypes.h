#pragma once

#include <QObject>
#include <QtQml/qqml.h>

#include "plugins/editor-chats/CursorChatsModel.h"

namespace sorvi::editorchats {

// Makes the model known to QML by name, so the views' bindings are checked against it (the
// Coding Agents model makes it; QML never creates one).
struct CursorChatsModelForeign {
    Q_GADGET
    QML_FOREIGN(sorvi::editorchats::CursorChatsModel)
    QML_NAMED_ELEMENT(CursorChatsModel)
    QML_UNCREATABLE("The Coding Agents model makes the editor chats model.")
};

}  // namespace sorvi::editorchats
