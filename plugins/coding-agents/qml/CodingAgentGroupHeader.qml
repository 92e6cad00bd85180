import QtQuick
import Sorvi.Kit

// The heading of one agent's entries: its name, the state chip and the size of its listed
// entries.
Item {
    id: header
    // {agentID, name, state, chip, bytesText}
    required property var group

    implicitHeight: content.implicitHeight + 6
    Accessible.role: Accessible.Heading
    Accessible.name: header.group.name + ", " + header.group.chip + ", " + header.group.bytesText

    Item {
        id: content
        x: 4
        y: 6
        width: parent.width - 8
        implicitHeight: Math.max(nameText.implicitHeight, chip.implicitHeight)
        Row {
            spacing: 8
            anchors.verticalCenter: parent.verticalCenter
            KitText {
                id: nameText
                objectName: "groupName"
                anchors.verticalCenter: parent.verticalCenter
                text: header.group.name
                font: Qt.font({ family: Typography.bodyStrong.family, pixelSize: 12, weight: Typography.bodyStrong.weight })
                color: Theme.ink
            }
            StatusChip {
                id: chip
                objectName: "stateChip"
                anchors.verticalCenter: parent.verticalCenter
                title: header.group.chip
                tint: header.group.state === "running" ? Theme.success
                    : header.group.state === "installed" ? Theme.muted : Theme.amber
            }
        }
        KitText {
            objectName: "groupBytes"
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            text: header.group.bytesText
            font: Typography.system(11, "semibold", "monospaced")
            color: Theme.muted
        }
    }
}
