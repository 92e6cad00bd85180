import QtQuick
import QtQuick.Templates as T
import Sorvi.Kit

// The kit's text field: body text in ink on a field surface, 32 high.
T.TextField {
    id: field
    font: Typography.bodyFont(-1)
    color: Theme.ink
    selectionColor: Theme.selectedRow
    selectedTextColor: Theme.ink
    leftPadding: 10
    rightPadding: 10
    verticalAlignment: TextInput.AlignVCenter
    implicitWidth: 200
    implicitHeight: 32

    KitText {
        x: field.leftPadding
        width: field.width - field.leftPadding - field.rightPadding
        height: field.height
        verticalAlignment: Text.AlignVCenter
        text: field.placeholderText
        font: field.font
        color: Theme.quiet
        elide: Text.ElideRight
        visible: field.text.length === 0 && field.preeditText.length === 0
    }
    background: Surface { role: "field"; cornerRadius: 8 }
    // A field shows its ring while it edits, however the focus came.
    FocusRing { shown: field.activeFocus }
}
