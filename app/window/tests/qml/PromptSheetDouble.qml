import QtQuick

// Stands in for the market's install prompt: the three requests the window answers.
Item {
    objectName: "promptDouble"
    property var plugin: ({})
    signal installRequested()
    signal showInMarketRequested()
    signal cancelRequested()
}
