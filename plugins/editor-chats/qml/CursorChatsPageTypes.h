#pragma once

#include <QObject>
#include <QtQml/qqml.h>

#include "plugins/editor-chats/CursorChatsPageState.h"

namespace sorvi::editorchats {

// The sheet's own state: the sheet makes one over its model.
struct CursorChatsPageStateForeign {
    Q_GADGET
    QML_FOREIGN(sorvi::editorchats::CursorChatsPageState)
    QML_NAMED_ELEMENT(CursorChatsPageState)
};

// The sheet's texts as a value the sheet reads.
struct CursorChatsSheetTextsForeign {
    Q_GADGET
    QML_FOREIGN(sorvi::editorchats::CursorChatsSheetTexts)
    QML_ANONYMOUS
};

}  // namespace sorvi::editorchats
