import QtQuick
import QtQuick.Controls
import Sorvi.Kit

// The pages are components that read the window's state by id (no bound component behaviour
// before Qt 6.5).
// qmllint disable unqualified

// An application window for the focus tests: a side column first in the Tab order, as the
// application's sidebar is, and a page area whose loader shows one of the pages below. The
// window's properties are the state the pages' controls follow; a test case goes inside it.
ApplicationWindow {
    id: window
    width: 900
    height: 600
    visible: true

    readonly property alias pages: pages
    readonly property alias pageLoader: pageLoader
    readonly property alias layer: layer
    readonly property alias chooser: chooser
    readonly property alias firstPage: firstPage
    readonly property alias secondPage: secondPage
    readonly property alias choicePage: choicePage
    readonly property alias listPage: listPage
    readonly property alias repeaterPage: repeaterPage

    property var cards: ["a", "b"]
    property bool hidden: false
    property bool busy: false
    // Turns off the control after "disableMe" alone.
    property bool afterOff: false
    // While the task runs every control of the page is off.
    property bool running: false
    // The choice page: whether a folder is chosen, and whether the task shows its Cancel.
    property bool chosen: false
    property bool cancellable: false
    // The list page's rows; while `running` the list is hidden.
    property var rows: ["a", "b", "c"]

    // Puts every state back and shows the first page.
    function reset() {
        cards = ["a", "b"]
        hidden = false
        busy = false
        afterOff = false
        running = false
        chosen = false
        cancellable = false
        rows = ["a", "b", "c"]
        chooser.visible = false
        layer.active = false
        pageLoader.sourceComponent = firstPage
    }

    // The side column comes first in the Tab order, as the application's sidebar does.
    Column {
        id: side
        objectName: "side"
        width: 120
        ActionButton { objectName: "sideFirst"; text: "Side" }
        ActionButton { objectName: "sideSecond"; text: "Side 2" }
    }
    Item {
        id: pages
        objectName: "pages"
        x: 140
        width: parent.width - 140
        height: parent.height
        Loader {
            id: pageLoader
            objectName: "pageLoader"
            anchors.fill: parent
            sourceComponent: firstPage
        }
    }
    // A layer over the pages that goes away with the control it holds (a first-run picker).
    Loader {
        id: layer
        objectName: "layer"
        anchors.fill: parent
        active: false
        sourceComponent: FocusScope {
            ActionButton { objectName: "layerButton"; text: "Start" }
        }
    }

    Component {
        id: firstPage
        FocusScope {
            id: page
            property alias popup: popup
            property alias popupOpener: popupOpener
            Flow {
                width: parent.width
                spacing: 8
                Repeater {
                    model: window.cards
                    delegate: ActionButton {
                        required property string modelData
                        objectName: "card-" + modelData
                        text: modelData
                        enabled: !window.running
                    }
                }
                ActionButton { objectName: "hideMe"; text: "Hide"; visible: !window.hidden; enabled: !window.running }
                ActionButton { objectName: "disableMe"; text: "Busy"; enabled: !window.busy && !window.running }
                ActionButton { objectName: "after"; text: "After"; enabled: !window.running && !window.afterOff }
                ActionButton {
                    id: popupOpener
                    objectName: "popupOpener"
                    text: "Popup"
                    enabled: !window.running
                    onClicked: popup.open()
                }
            }
            Popup {
                id: popup
                y: 100
                focus: true
                ActionButton { objectName: "popupButton"; text: "Close"; focus: true; onClicked: popup.close() }
            }
        }
    }
    Component {
        id: secondPage
        FocusScope {
            Column {
                y: 40
                ActionButton { objectName: "secondFirst"; text: "First" }
                ActionButton { objectName: "secondNext"; text: "Next" }
            }
        }
    }

    // A page with a folder chooser: "Choose" goes once a folder is chosen; "Forget" undoes
    // the choice and never takes focus that falls; the task that follows a choice turns
    // them off and may show its Cancel.
    Component {
        id: choicePage
        FocusScope {
            Column {
                y: 40
                ActionButton { objectName: "choose"; text: "Choose"; visible: !window.chosen; enabled: !window.running }
                Row {
                    visible: window.chosen
                    ActionButton {
                        objectName: "forget"
                        text: "Forget"
                        enabled: !window.running
                        property bool receivesFallenFocus: false
                    }
                    ActionButton { objectName: "change"; text: "Change"; enabled: !window.running }
                }
                ActionButton { objectName: "cancelTask"; text: "Cancel"; visible: window.running && window.cancellable }
            }
        }
    }
    // A page with a list whose rows a removal takes away; the list hides while the removal
    // runs, and a control above it comes first in the Tab order.
    Component {
        id: listPage
        FocusScope {
            ActionButton { objectName: "up"; text: "Up" }
            ListView {
                objectName: "rowList"
                y: 50
                width: 400
                height: 300
                visible: !window.running
                model: window.rows
                delegate: Row {
                    required property string modelData
                    objectName: "row-" + modelData
                    height: 40
                    ActionButton { objectName: "open"; text: "Open " + parent.modelData }
                    ActionButton { objectName: "remove"; text: "Remove" }
                }
            }
        }
    }
    // The same rows made by a repeater (chips, cards).
    Component {
        id: repeaterPage
        FocusScope {
            ActionButton { objectName: "up"; text: "Up" }
            Column {
                objectName: "rowList"
                y: 50
                visible: !window.running
                Repeater {
                    model: window.rows
                    delegate: Row {
                        required property string modelData
                        objectName: "row-" + modelData
                        height: 40
                        ActionButton { objectName: "open"; text: "Open " + parent.modelData }
                        ActionButton { objectName: "remove"; text: "Remove" }
                    }
                }
            }
        }
    }
    // The desktop's file panel: another window that takes the keyboard while it is open.
    Window {
        id: chooser
        width: 200
        height: 100
    }
}
