import QtQuick
import QtQuick.Layouts
import Sorvi.Kit

// The health verdict: score ring, title with the band's badge, advice, then the facts row.
// `hero` is the page model's `hero`.
Column {
    id: heroCard
    property var hero: ({})
    readonly property color scoreColor: Theme[hero.color || "quiet"]
    readonly property bool hasScore: hero.score !== undefined && hero.score !== null
    spacing: 12

    RowLayout {
        width: parent.width
        spacing: 16
        Item {
            Layout.preferredWidth: 92
            Layout.preferredHeight: 84
            RingGauge {
                objectName: "scoreRing"
                anchors.centerIn: parent
                width: 84
                height: 84
                value: heroCard.hero.ringValue || 0
                tint: heroCard.scoreColor
                lineWidth: 8
                // A new report is applied without animation.
                animated: false
            }
            Column {
                anchors.centerIn: parent
                KitText {
                    objectName: "scoreText"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: heroCard.hasScore ? String(Math.round(heroCard.hero.score)) : (heroCard.hero.scoreText || "")
                    font: Typography.system(heroCard.hero.scorePointSize || 18, "bold", "rounded")
                    color: heroCard.scoreColor
                }
                KitText {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: heroCard.hero.caption || ""
                    font.family: Typography.textFamily()
                    // Seven points read as seven pixels here: too small to read on a desktop
                    // screen, so the caption keeps a legible floor.
                    font.pixelSize: 9
                    font.weight: Font.DemiBold
                    font.letterSpacing: 1.2
                    color: Theme.muted
                }
            }
        }
        Column {
            Layout.fillWidth: true
            spacing: 6
            Row {
                spacing: 8
                KitText {
                    anchors.verticalCenter: parent.verticalCenter
                    text: heroCard.hero.title || ""
                    font: Typography.system(18, "semibold", "default")
                    color: Theme.ink
                }
                StatusBadge {
                    objectName: "statusBadge"
                    anchors.verticalCenter: parent.verticalCenter
                    text: heroCard.hero.statusLabel || ""
                    tint: heroCard.scoreColor
                    systemImage: "circle.fill"
                }
            }
            KitText {
                width: parent.width
                text: heroCard.hero.statusMessage || ""
                font: Typography.system(12.5, "regular", "default")
                color: Theme.muted
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
        }
    }
    Rectangle {
        width: parent.width
        height: 1
        color: Qt.rgba(Theme.line.r, Theme.line.g, Theme.line.b, 0.28)
    }
    RowLayout {
        width: parent.width
        spacing: 8
        StatusChip {
            title: heroCard.hero.uptimeText || ""
            systemImage: "clock"
        }
        StatusChip {
            visible: heroCard.hero.availableDiskText !== undefined && heroCard.hero.availableDiskText !== null
            title: heroCard.hero.availableDiskText || ""
            systemImage: "internaldrive"
        }
        StatusChip {
            objectName: "liveChip"
            visible: heroCard.hero.isLive === true
            title: heroCard.hero.liveText || ""
            systemImage: "waveform.path.ecg"
            tint: Theme.success
        }
        Item { Layout.fillWidth: true; Layout.minimumWidth: 8; Layout.preferredWidth: 8 }
        // Wraps to a second line, then elides, when the row is too narrow for it.
        KitText {
            Layout.fillWidth: true
            Layout.maximumWidth: 460
            Layout.preferredWidth: Math.min(implicitWidth, 460)
            text: heroCard.hero.hostSummary || ""
            font: Typography.system(10.5, "medium", "default")
            color: Theme.quiet
            horizontalAlignment: Text.AlignRight
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
    }
}
