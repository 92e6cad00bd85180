import QtQuick
import Sorvi.Kit
import Sorvi.Market

// One cell of the market grid: icon, name and summary, the Installed badge or the Recommended
// tag, and Install or Remove while the pointer rests on the card. A click anywhere else opens
// the feature's details. From the keyboard the card is one stop of the Tab chain: Return opens
// the details, Space runs Install or Remove (shown while the card has the focus), and the
// arrow keys move through the grid (focusGrid).
// The shadow layers read the card by id (no bound component behaviour before Qt 6.5).
// qmllint disable unqualified
Item {
    id: card
    property var plugin: ({})
    property bool isInstalled: false
    readonly property bool english: Localization.english
    readonly property var t: MarketRules.texts(english)
    readonly property var state: MarketRules.cardState(isInstalled, plugin.recommended === true, english)
    readonly property bool hovered: hover.hovered
    // Hovered or focused: the action button shows in place of the badge.
    readonly property bool engaged: hovered || activeFocus
    // The grid the card belongs to and its place in it, for the arrow keys.
    property FocusGrid focusGrid: null
    property int focusIndex: -1
    signal openRequested()
    signal installRequested()
    signal removeRequested()

    implicitWidth: 280
    implicitHeight: content.implicitHeight + 32

    function runButton() {
        if (card.state.buttonAction === "remove")
            card.removeRequested()
        else
            card.installRequested()
    }

    activeFocusOnTab: true
    Keys.onPressed: (event) => { if (card.focusGrid) card.focusGrid.handle(event, card.focusIndex) }
    Keys.onSpacePressed: (event) => { card.runButton(); event.accepted = true }
    Keys.onReturnPressed: (event) => { card.openRequested(); event.accepted = true }
    Keys.onEnterPressed: (event) => { card.openRequested(); event.accepted = true }

    Accessible.role: Accessible.Button
    Accessible.name: MarketRules.pluginName(plugin, english)
    Accessible.description: MarketRules.pluginSummary(plugin, english)
    Accessible.onPressAction: card.openRequested()

    HoverHandler { id: hover }

    // A soft shadow 4 below the card while the pointer rests on it (layers stand in for a blur).
    Repeater {
        model: [{ grow: 0, alpha: 0.035 }, { grow: 3, alpha: 0.025 }, { grow: 6, alpha: 0.012 }]
        delegate: Rectangle {
            id: shadowLayer
            required property var modelData
            x: -shadowLayer.modelData.grow
            y: 4 - shadowLayer.modelData.grow
            width: card.width + 2 * shadowLayer.modelData.grow
            height: card.height + 2 * shadowLayer.modelData.grow
            radius: 12 + shadowLayer.modelData.grow
            color: "black"
            opacity: card.hovered ? shadowLayer.modelData.alpha : 0
            Behavior on opacity { enabled: !Motion.reduceMotion; NumberAnimation { duration: 150; easing.type: Easing.OutQuad } }
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: Theme.surface
        border.color: card.hovered ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.3) : Theme.line
        border.width: card.hovered ? 1 : 0.75
        Behavior on border.color { enabled: !Motion.reduceMotion; ColorAnimation { duration: 150; easing.type: Easing.OutQuad } }
    }
    // The whole card is the hit area; the action button sits above it.
    MouseArea {
        objectName: "cardHitArea"
        anchors.fill: parent
        onClicked: card.openRequested()
    }

    Row {
        id: content
        x: 16
        y: 16
        width: card.width - 32
        spacing: 12
        PluginIconTile { icon: card.plugin.icon || ""; size: 40 }
        Column {
            width: parent.width - 52
            spacing: 4
            Item {
                width: parent.width
                height: 26
                KitText {
                    objectName: "cardName"
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - actionArea.width - 8
                    text: MarketRules.pluginName(card.plugin, card.english)
                    font: Typography.system(14, "semibold", "default")
                    color: Theme.ink
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                // As large as the larger of button and badge, so nothing moves on hover.
                Item {
                    id: actionArea
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.max(actionButton.implicitWidth, badge.implicitWidth)
                    height: Math.max(actionButton.implicitHeight, badge.implicitHeight)
                    ActionButton {
                        id: actionButton
                        objectName: "cardButton"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        text: card.state.buttonTitle
                        kind: card.state.buttonProminent ? "prominent" : "quiet"
                        opacity: card.engaged ? 1 : 0
                        enabled: card.engaged
                        focusPolicy: Qt.NoFocus
                        Behavior on opacity { enabled: !Motion.reduceMotion; NumberAnimation { duration: 150 } }
                        onClicked: card.runButton()
                    }
                    Item {
                        id: badge
                        objectName: "cardBadge"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        implicitWidth: card.state.badge === "installed" ? installedBadge.implicitWidth
                                     : card.state.badge === "recommended" ? recommendedTag.implicitWidth : 0
                        implicitHeight: card.state.badge === "installed" ? installedBadge.implicitHeight
                                      : card.state.badge === "recommended" ? recommendedTag.implicitHeight : 0
                        width: implicitWidth
                        height: implicitHeight
                        opacity: card.engaged ? 0 : 1
                        Behavior on opacity { enabled: !Motion.reduceMotion; NumberAnimation { duration: 150 } }
                        Row {
                            id: installedBadge
                            objectName: "installedBadge"
                            visible: card.state.badge === "installed"
                            spacing: 4
                            SymbolIcon { anchors.verticalCenter: parent.verticalCenter; symbol: "checkmark.circle.fill"; size: 11; color: Theme.success }
                            KitText {
                                anchors.verticalCenter: parent.verticalCenter
                                text: card.t["installed"]
                                font: Typography.caption
                                color: Theme.success
                            }
                        }
                        AppTag {
                            id: recommendedTag
                            objectName: "recommendedTag"
                            visible: card.state.badge === "recommended"
                            title: card.t["recommended"]
                            cornerRadius: 6
                        }
                    }
                }
            }
            // Always at least two lines high, so cards in a row line up; the text itself keeps
            // its natural height, so a second line set in a taller fallback font (Chinese) is
            // not cut off.
            Item {
                width: parent.width
                height: Math.max(summaryText.implicitHeight, Math.ceil(lineProbe.implicitHeight * 2))
                KitText {
                    id: summaryText
                    objectName: "cardSummary"
                    width: parent.width
                    text: MarketRules.pluginSummary(card.plugin, card.english)
                    font: Typography.caption
                    color: Theme.muted
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
                // One line in the fonts this language's summaries use.
                KitText { id: lineProbe; visible: false; text: card.english ? "Ag" : "中Ag"; font: Typography.caption }
            }
        }
    }

    FocusRing { objectName: "cardFocusRing"; cornerRadius: 12 }
}
