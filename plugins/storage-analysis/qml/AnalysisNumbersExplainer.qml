import QtQuick
import Sorvi.Kit

// Delegates read the enclosing component by id (no bound component behaviour before Qt 6.5).
// qmllint disable unqualified
// Why the sizes differ from the file manager's: a title and five bulleted reasons that wrap.
Column {
    id: explainer
    property string title
    property var reasons: []
    width: 400
    padding: 16
    spacing: 10

    KitText {
        objectName: "explainerTitle"
        width: explainer.width - 2 * explainer.padding
        text: explainer.title
        font: Typography.system(13, "semibold", "default")
        color: Theme.ink
        wrapMode: Text.Wrap
    }
    Repeater {
        model: explainer.reasons
        delegate: Row {
            required property string modelData
            spacing: 8
            KitText { text: "•"; color: Theme.quiet; font: Typography.system(12, "regular", "default") }
            KitText {
                objectName: "explainerReason"
                width: explainer.width - 2 * explainer.padding - 16
                text: parent.modelData
                font: Typography.system(12, "regular", "default")
                color: Theme.muted
                wrapMode: Text.Wrap
            }
        }
    }
}
