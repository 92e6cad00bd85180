import QtQuick
import Sorvi.Kit

// The reminder after an uninstall that the system may still hold permissions for the removed
// applications. This platform has no settings page to open for them, so no button is shown.
Row {
    id: hint
    property string text
    spacing: 10
    leftPadding: 4
    rightPadding: 4
    SymbolIcon { symbol: "hand.raised"; size: 14; color: Theme.muted }
    KitText {
        objectName: "permissionsHintText"
        width: hint.width - 14 - 10 - 8
        wrapMode: Text.Wrap
        text: hint.text
        font: Typography.system(12, "regular", "default")
        color: Theme.muted
    }
}
