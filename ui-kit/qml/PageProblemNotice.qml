import QtQuick
import QtQuick.Layouts
import Sorvi.Kit

// The failure banner of a page: a warning symbol, the message (selectable, wrapping) and a close
// button that asks the problem's owner to dismiss it.
Surface {
    id: notice
    // {message: string, dismiss: function}
    property var problem: null
    role: "row"
    cornerRadius: 10
    implicitHeight: row.implicitHeight + 24

    RowLayout {
        id: row
        x: 12
        y: 12
        width: parent.width - 24
        spacing: 10

        SymbolIcon {
            symbol: "exclamationmark.triangle.fill"
            size: 12
            color: Theme.amber
        }
        TextEdit {
            Layout.fillWidth: true
            text: notice.problem ? notice.problem.message : ""
            textFormat: TextEdit.PlainText
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.Wrap
            font: Typography.captionFont(-1)
            color: Theme.ink
            selectionColor: Theme.selectedRow
            selectedTextColor: Theme.ink
        }
        KitButton {
            id: closeButton
            objectName: "dismissButton"
            implicitWidth: 18
            implicitHeight: 18
            Accessible.name: Localization.dismissText
            contentItem: SymbolIcon { symbol: "xmark"; size: 10; font.bold: true; color: Theme.muted }
            onClicked: if (notice.problem && notice.problem.dismiss) notice.problem.dismiss()
            SorviTooltip { objectName: "dismissTip"; text: Localization.dismissText }
        }
    }
}
