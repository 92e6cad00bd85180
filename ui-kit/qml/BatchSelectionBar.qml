import QtQuick
import QtQuick.Layouts
import Sorvi.Kit

// How many rows are selected, select all / clear all, an optional detail while something is
// selected, and the destructive commit. One line when it fits; otherwise the detail moves to a
// line of its own below.
GridLayout {
    id: bar
    property int selectedCount: 0
    property int totalCount: 0
    // A short text about the selection (a size, say), or null.
    property var detail: null
    property string destructiveTitle
    readonly property var content: KitRules.batchSelection(selectedCount, totalCount,
                                                            detail !== null && detail !== undefined,
                                                            Localization.english)
    // The natural width of the one-line arrangement.
    readonly property real wideWidth: countLabel.implicitWidth + selectButton.implicitWidth + 12
                                      + (content.showsDetail ? detailText.implicitWidth + 10 : 0)
                                      + commitButton.implicitWidth + 30
    readonly property string arrangement: KitRules.batchArrangement(width, wideWidth)
    readonly property bool narrow: arrangement === "narrow"

    signal selectAllRequested()
    signal clearSelectionRequested()
    signal commitRequested()

    columns: 5
    columnSpacing: 10
    rowSpacing: 8
    Layout.minimumHeight: 32
    Accessible.role: Accessible.ToolBar

    Row {
        id: countLabel
        Layout.row: 0
        Layout.column: 0
        Layout.alignment: Qt.AlignVCenter
        visible: bar.content.countText !== ""
        spacing: 6
        SymbolIcon {
            symbol: bar.content.symbol
            size: 13
            color: bar.content.countIsAccent ? Theme.accent : Theme.muted
            anchors.verticalCenter: parent.verticalCenter
        }
        KitText {
            objectName: "countText"
            text: bar.content.countText
            font: Typography.bodyStrong
            color: bar.content.countIsAccent ? Theme.accent : Theme.muted
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    ActionButton {
        id: selectButton
        objectName: "selectButton"
        Layout.row: 0
        Layout.column: 1
        text: bar.content.selectText
        enabled: bar.content.selectEnabled
        onClicked: bar.content.selectsAll ? bar.selectAllRequested() : bar.clearSelectionRequested()
    }
    Item {
        Layout.row: 0
        Layout.column: 2
        Layout.fillWidth: true
        Layout.minimumWidth: 12
        implicitHeight: 1
    }
    KitText {
        id: detailText
        objectName: "detailText"
        Layout.row: bar.narrow ? 1 : 0
        Layout.column: bar.narrow ? 0 : 3
        Layout.columnSpan: bar.narrow ? 5 : 1
        Layout.fillWidth: bar.narrow
        Layout.maximumWidth: bar.narrow ? -1 : implicitWidth
        visible: bar.content.showsDetail
        text: bar.content.showsDetail ? bar.detail : ""
        font: Typography.system(12, "medium", "monospaced")
        color: Theme.muted
        maximumLineCount: 2
        wrapMode: Text.Wrap
        elide: Text.ElideRight
    }
    ActionButton {
        kind: "destructive"
        id: commitButton
        objectName: "commitButton"
        Layout.row: 0
        Layout.column: 4
        text: bar.destructiveTitle
        systemImage: "trash"
        enabled: bar.content.commitEnabled
        onClicked: bar.commitRequested()
    }
}
