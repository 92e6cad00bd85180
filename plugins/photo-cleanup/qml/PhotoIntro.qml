import QtQuick
import Sorvi.Kit
import Sorvi.PhotoCleanup

// Before the first scan: what a scan looks for (three cards, as tall as the tallest) and the
// privacy line.
Column {
    id: intro
    required property PhotoCleanupModel model
    readonly property var texts: intro.model.texts
    spacing: 12

    Column {
        width: parent.width
        spacing: 2
        KitText { width: parent.width; text: intro.texts.introTitle; font: Typography.sectionTitle; color: Theme.ink; wrapMode: Text.Wrap }
        KitText { width: parent.width; text: intro.texts.introSubtitle; font: Typography.sectionSubtitle; color: Theme.muted; wrapMode: Text.Wrap }
    }

    Row {
        id: cards
        width: parent.width
        spacing: 12
        readonly property real cardWidth: (width - 2 * spacing) / 3
        readonly property real tallest: {
            let h = 0
            for (let i = 0; i < repeater.count; ++i)
                if (repeater.itemAt(i)) h = Math.max(h, repeater.itemAt(i).implicitHeight)
            return h
        }
        Repeater {
            id: repeater
            model: intro.model.introCards
            // The delegate reads the view around it by id (no bound component behaviour in this Qt).
            // qmllint disable unqualified
            PhotoIntroCard {
                id: introCard
                required property var modelData
                card: introCard.modelData
                width: cards.cardWidth
                height: cards.tallest
            }
        }
    }

    Row {
        width: parent.width
        spacing: 6
        SymbolIcon { symbol: "lock.shield"; size: 12; color: Theme.muted; anchors.verticalCenter: parent.verticalCenter }
        KitText {
            objectName: "privacyLine"
            width: parent.width - 24
            text: intro.texts.privacy
            font: Typography.caption
            color: Theme.muted
            wrapMode: Text.Wrap
        }
    }
}
