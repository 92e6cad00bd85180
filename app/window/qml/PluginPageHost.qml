import QtQuick
import Sorvi.Kit

// The host of one plugin page: the page's component with its model, and the problem the
// plugin's task reported. A page with a `problem` property (the kit's NativePage) shows the
// problem in its own banner under its heading; any other page gets the kit's banner above it.
// Progress and the running and blocked states are the page's own business.
Item {
    id: host
    objectName: "pluginPageHost"

    property url component
    property var pageModel: null
    // {message, dismiss} or null.
    property var problem: null

    readonly property var page: pageLoader.item
    readonly property bool pageShowsProblem: page !== null && page.problem !== undefined

    Component.onCompleted: pageLoader.setSource(host.component, { "pageModel": host.pageModel })

    PageProblemNotice {
        id: notice
        objectName: "hostProblemNotice"
        visible: !host.pageShowsProblem && host.problem !== null
        x: 34
        y: 18
        width: Math.max(0, host.width - 68)
        problem: host.problem
    }

    Loader {
        id: pageLoader
        objectName: "pluginPageLoader"
        anchors.fill: parent
        anchors.topMargin: notice.visible ? notice.y + notice.height : 0
        onLoaded: {
            if (item.problem !== undefined)
                item.problem = Qt.binding(() => host.problem)
        }
    }
}
