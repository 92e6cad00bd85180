import QtQuick
import QtQuick.Layouts
import Sorvi.Kit
// Delegates and inline components read this document by id (no bound component behaviour
// before Qt 6.5).
// qmllint disable unqualified

// The disk card's body: one row per volume, the fullness hint and the throughput line.
Column {
    id: disk
    property var body: ({})
    property var pageModel
    spacing: 10

    Repeater {
        model: (disk.body.items || []).length
        Column {
            id: volume
            required property int index
            readonly property var modelData: (disk.body.items || [])[index]
            readonly property color tint: Theme[modelData.color]
            width: disk.width
            spacing: 6

            Item {
                width: parent.width
                height: titleText.implicitHeight
                SymbolIcon {
                    id: driveIcon
                    anchors.verticalCenter: titleText.verticalCenter
                    symbol: volume.modelData.isExternal ? "externaldrive" : "internaldrive"
                    size: 10
                    font.weight: Font.DemiBold
                    color: Theme.muted
                }
                KitText {
                    id: titleText
                    x: driveIcon.width + 6
                    width: Math.max(0, Math.min(implicitWidth, parent.width - x - 6
                                                - (extBadge.visible ? extBadge.width + 6 : 0)
                                                - (percentLabel.visible ? percentLabel.implicitWidth : 0)))
                    text: volume.modelData.title
                    font: Typography.system(11.5, "semibold", "default")
                    color: Theme.ink
                    elide: Text.ElideMiddle
                }
                Rectangle {
                    id: extBadge
                    visible: volume.modelData.isExternal
                    x: titleText.x + titleText.width + 6
                    anchors.verticalCenter: titleText.verticalCenter
                    width: badge.implicitWidth + 8
                    height: badge.implicitHeight + 2
                    radius: 4
                    color: Qt.rgba(Theme.line.r, Theme.line.g, Theme.line.b, 0.25)
                    KitText {
                        id: badge
                        anchors.centerIn: parent
                        text: disk.body.externalBadge || ""
                        font: Typography.system(9, "bold", "default")
                        color: Theme.muted
                    }
                }
                KitText {
                    id: percentLabel
                    anchors.right: parent.right
                    anchors.baseline: titleText.baseline
                    visible: volume.modelData.percent !== undefined && volume.modelData.percent !== null
                    text: volume.modelData.percentText
                    font: Typography.system(12, "bold", "rounded")
                    color: volume.tint
                }
            }
            Item {
                readonly property bool hasDevice: volume.modelData.deviceText !== undefined && volume.modelData.deviceText !== null
                visible: volume.modelData.detail !== undefined && volume.modelData.detail !== null
                width: parent.width
                height: visible ? detailText.implicitHeight : 0
                KitText {
                    id: detailText
                    width: Math.min(implicitWidth, parent.width * (parent.hasDevice ? 0.65 : 1))
                    text: volume.modelData.detail || ""
                    font: Typography.system(9.5, "medium", "monospaced")
                    color: Theme.quiet
                    elide: Text.ElideMiddle
                }
                KitText {
                    id: detailDot
                    visible: parent.hasDevice
                    x: detailText.width + 4
                    anchors.baseline: detailText.baseline
                    text: "·"
                    font: Typography.system(9.5, "regular", "default")
                    color: Qt.rgba(Theme.quiet.r, Theme.quiet.g, Theme.quiet.b, 0.6)
                }
                KitText {
                    visible: parent.hasDevice
                    x: detailDot.x + detailDot.implicitWidth + 4
                    width: Math.max(0, Math.min(implicitWidth, parent.width - x))
                    anchors.baseline: detailText.baseline
                    text: volume.modelData.deviceText || ""
                    font: Typography.system(9.5, "regular", "monospaced")
                    color: Qt.rgba(Theme.quiet.r, Theme.quiet.g, Theme.quiet.b, 0.7)
                    elide: Text.ElideLeft
                }
            }
            Item {
                width: parent.width
                height: 8
                Rectangle {
                    anchors.fill: parent
                    radius: height / 2
                    color: Qt.rgba(Theme.line.r, Theme.line.g, Theme.line.b, 0.22)
                }
                Rectangle {
                    id: diskFill
                    height: parent.height
                    width: disk.pageModel ? disk.pageModel.diskFillWidth(volume.modelData.percent, parent.width) : 0
                    radius: height / 2
                    color: Qt.rgba(volume.tint.r, volume.tint.g, volume.tint.b, 0.86)
                }
            }
            RowLayout {
                readonly property bool hasTotal: volume.modelData.totalText !== undefined && volume.modelData.totalText !== null
                width: parent.width
                spacing: 6
                // The figures give way before the spacers do; each keeps its caption whole.
                DiskFigure {
                    Layout.fillWidth: true
                    Layout.preferredWidth: implicitWidth
                    Layout.maximumWidth: implicitWidth
                    label: disk.body.usedCaption || ""
                    value: volume.modelData.usedText
                    emphasized: true
                }
                Item { Layout.fillWidth: true; Layout.minimumWidth: 4; Layout.preferredWidth: 4 }
                DiskFigure {
                    visible: parent.hasTotal
                    Layout.fillWidth: true
                    Layout.preferredWidth: implicitWidth
                    Layout.maximumWidth: implicitWidth
                    label: disk.body.totalCaption || ""
                    value: volume.modelData.totalText || ""
                    emphasized: false
                }
                Item { visible: parent.hasTotal; Layout.fillWidth: true; Layout.minimumWidth: 4; Layout.preferredWidth: 4 }
                DiskFigure {
                    Layout.fillWidth: true
                    Layout.preferredWidth: implicitWidth
                    Layout.maximumWidth: implicitWidth
                    label: disk.body.freeCaption || ""
                    value: volume.modelData.freeText
                    emphasized: true
                }
            }
        }
    }

    Rectangle {
        id: hintBox
        objectName: "fullnessHint"
        readonly property color hint: Theme[disk.body.hintColor || "amber"]
        visible: (disk.body.hintText || "") !== ""
        width: Math.min(parent.width, hintRow.implicitWidth + 18)
        height: hintRow.implicitHeight + 10
        radius: 8
        color: Qt.rgba(hint.r, hint.g, hint.b, 0.1)
        Row {
            id: hintRow
            x: 9
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6
            width: Math.min(implicitWidth, disk.width - 18)
            SymbolIcon {
                anchors.verticalCenter: parent.verticalCenter
                symbol: "exclamationmark.triangle.fill"
                size: 10
                font.weight: Font.Bold
                color: hintBox.hint
            }
            KitText {
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, disk.width - 40)
                text: disk.body.hintText || ""
                font: Typography.system(10.5, "semibold", "default")
                color: Qt.rgba(Theme.ink.r, Theme.ink.g, Theme.ink.b, 0.9)
                elide: Text.ElideRight
            }
        }
    }

    Rectangle {
        visible: disk.body.showsThroughput === true
        width: parent.width
        height: 1
        color: Qt.rgba(Theme.line.r, Theme.line.g, Theme.line.b, 0.5)
    }
    Row {
        visible: disk.body.showsThroughput === true
        spacing: 14
        // Read, then write; counted rather than listed, so a refresh updates the texts in place.
        Repeater {
            model: 2
            Row {
                required property int index
                readonly property var modelData: index === 0
                    ? { symbol: "arrow.down", label: disk.body.readCaption || "", text: disk.body.readText || "" }
                    : { symbol: "arrow.up", label: disk.body.writeCaption || "", text: disk.body.writeText || "" }
                spacing: 5
                SymbolIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    symbol: modelData.symbol
                    size: 9
                    font.weight: Font.Bold
                    color: Theme.muted
                }
                KitText {
                    anchors.verticalCenter: parent.verticalCenter
                    text: modelData.label
                    font: Typography.system(10, "semibold", "default")
                    color: Theme.muted
                }
                KitText {
                    anchors.verticalCenter: parent.verticalCenter
                    text: modelData.text
                    font: Typography.system(11, "semibold", "monospaced")
                    color: Theme.ink
                }
            }
        }
    }
}
