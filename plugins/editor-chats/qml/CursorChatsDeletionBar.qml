import QtQuick
import Sorvi.Kit
import Sorvi.EditorChats

// The floating bar while conversations are ticked: how many (hidden ones too) and about how
// large, Clear (every mark), and Delete…, which only asks the owner (`deleteRequested`) and is
// disabled without a plan, without room, while the editor runs, for a protected database or
// an empty plan; the note under it says why, or that sizes must be measured first.
Rectangle {
    id: bar
    required property CursorChatsModel model
    readonly property var shown: views.bar
    // Whether the page shows the bar: marks, no deletion running, the overview loaded.
    readonly property bool isShown: shown.isShown || false
    signal deleteRequested()

    implicitWidth: column.implicitWidth + 32
    implicitHeight: column.implicitHeight + 20
    radius: 22
    color: Theme.raisedSurface
    border.color: Theme.line
    border.width: 0.75

    CursorChatsViews {
        id: views
        model: bar.model
        language: Localization.language
    }

    Rectangle {
        z: -1
        anchors.fill: parent
        anchors.topMargin: 6
        anchors.bottomMargin: -6
        radius: parent.radius
        color: Qt.rgba(0, 0, 0, 0.14)
    }

    Column {
        id: column
        x: 20
        y: 10
        spacing: 6
        Row {
            id: mainRow
            spacing: 14
            anchors.horizontalCenter: parent.horizontalCenter
            Column {
                spacing: 2
                anchors.verticalCenter: parent.verticalCenter
                NumericText {
                    objectName: "chosenText"
                    // Empty while the bar is hidden, so it shows with its figures in place.
                    text: bar.isShown ? bar.shown.chosen || "" : ""
                    font: Typography.system(14, "semibold", "default")
                    color: Theme.ink
                    duration: views.motionDuration
                    easing: views.motionEasing
                }
                NumericText {
                    objectName: "aboutText"
                    text: bar.isShown ? bar.shown.about || " " : ""
                    font: Typography.caption
                    color: Theme.muted
                    duration: views.motionDuration
                    easing: views.motionEasing
                }
            }
            ActionButton {
                objectName: "clearMarks"
                anchors.verticalCenter: parent.verticalCenter
                text: views.texts.clear
                onClicked: views.clearMarks()
            }
            ActionButton {
                objectName: "deleteChats"
                anchors.verticalCenter: parent.verticalCenter
                kind: "destructive"
                destructiveRole: true
                systemImage: "trash"
                text: views.texts.deleteButton
                enabled: bar.shown.deleteEnabled || false
                onClicked: bar.deleteRequested()
            }
        }
        Row {
            visible: (bar.shown.note || "") !== ""
            spacing: 5
            anchors.horizontalCenter: parent.horizontalCenter
            SymbolIcon {
                symbol: "info.circle"
                size: 11
                color: Theme.amber
                anchors.top: parent.top
                anchors.topMargin: 2
            }
            KitText {
                objectName: "deletionNote"
                width: Math.min(implicitWidth, 420)
                text: bar.shown.note || ""
                font: Typography.captionFont(11)
                color: Theme.amber
                wrapMode: Text.Wrap
            }
        }
    }
}
