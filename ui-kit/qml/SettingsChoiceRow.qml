import QtQuick
import QtQuick.Layouts
import Sorvi.Kit

// A settings row: title (at least 72 wide) and a segmented control at most 80 per option + 40
// wide, kept at the leading side. Disabled rows are drawn at half opacity and take no input.
RowLayout {
    id: row
    property string title
    property var options: []
    property var selection
    signal selectionRequested(var value)
    spacing: 12
    opacity: enabled ? 1 : 0.5

    KitText {
        Layout.minimumWidth: 72
        text: row.title
        font: Typography.bodyFont(-1)
        color: Theme.ink
    }
    GlassSegmentedControl {
        objectName: "choiceControl"
        Layout.fillWidth: true
        Layout.maximumWidth: KitRules.settingsChoiceMaxWidth(row.options.length)
        Layout.preferredWidth: Layout.maximumWidth
        options: row.options
        selection: row.selection
        onSelectionRequested: function(value) { row.selectionRequested(value) }
    }
    Item { Layout.fillWidth: true }
}
