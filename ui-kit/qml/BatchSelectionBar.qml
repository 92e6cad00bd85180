import QtQuick
import QtQuick.Layouts
import Sorvi.Kit

// How many rows are selected, select all / clear all, an optional detail while something is
// selected, and the destructive commit. One line when it fits, else the detail goes below.
Item {
    id: bar
    property int selectedCount: 0
    property int totalCount: 0
    // A short text about the selection (a size, say), or null.
    property var detail: null
    property string destructiveTitle
    readonly property var content: KitRules.batchSelection(selectedCount, totalCount,
                                                            detail !== null && detail !== undefined,
                                                            Localization.english)
    readonly property string arrangement: KitRules.batchArrangement(width, wideMeasure.implicitWidth)

    signal selectAllRequested()
    signal clearSelectionRequested()
    signal commitRequested()

    implicitWidth: wideMeasure.implicitWidth
    implicitHeight: Math.max(32, arrangement === "wide" ? wide.implicitHeight : narrow.implicitHeight)
    Accessible.role: Accessible.ToolBar

    component CountLabel: Row {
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
    component SelectButton: QuietButton {
        objectName: "selectButton"
        text: bar.content.selectText
        onClicked: bar.content.selectsAll ? bar.selectAllRequested() : bar.clearSelectionRequested()
    }
    component CommitButton: DestructiveButton {
        objectName: "commitButton"
        text: bar.destructiveTitle
        systemImage: "trash"
        enabled: bar.content.commitEnabled
        onClicked: bar.commitRequested()
    }
    component DetailText: KitText {
        text: bar.content.showsDetail ? bar.detail : ""
        visible: bar.content.showsDetail
        font: Typography.system(12, "medium", "monospaced")
        color: Theme.muted
        maximumLineCount: 2
        wrapMode: Text.Wrap
        elide: Text.ElideRight
    }

    // The natural width of the one-line arrangement, never shown.
    RowLayout {
        id: wideMeasure
        visible: false
        spacing: 10
        CountLabel {}
        SelectButton {}
        Item { implicitWidth: 12 }
        DetailText { visible: bar.content.showsDetail }
        CommitButton {}
    }

    RowLayout {
        id: wide
        anchors.fill: parent
        visible: bar.arrangement === "wide"
        spacing: 10
        CountLabel {}
        SelectButton {}
        Item { Layout.fillWidth: true; Layout.minimumWidth: 12 }
        DetailText { objectName: "detailText" }
        CommitButton {}
    }

    ColumnLayout {
        id: narrow
        width: parent.width
        visible: bar.arrangement === "narrow"
        spacing: 8
        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            CountLabel {}
            SelectButton {}
            Item { Layout.fillWidth: true; Layout.minimumWidth: 12 }
            CommitButton {}
        }
        DetailText { Layout.fillWidth: true }
    }
}
