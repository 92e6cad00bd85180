import QtQuick

Item {
    objectName: "probePage"
    property var pageModel: null
    Text { text: "Probe" }
}
