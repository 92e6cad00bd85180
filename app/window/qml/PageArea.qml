import QtQuick
import Sorvi.Kit

// The page of the current selection. A new selection replaces the page (fresh page state) and
// brings it in with a slight scale from the top-leading corner and a fade; with reduce motion
// on the page changes at once.
Item {
    id: area

    property string selection
    property var pageSources: ({})
    property var appModel
    // The overview page's own model, made by the application next to the application model.
    property var overviewPageModel: null
    // Page plugins with "id" and "name", to title a plugin's placeholder page.
    property var plugins: []
    clip: true

    function sourceFor(page) {
        const url = area.pageSources[page]
        return url === undefined ? "" : url
    }

    // Every change of selection builds the page anew.
    onSelectionChanged: show()
    Component.onCompleted: show()

    // The page the loader shows now, and the plugin page it hosts ({component, model}) or null.
    property string shownPage
    property var hostedPage: null

    // The selected plugin's problem as the kit's banners take it, or null.
    readonly property var pageProblem: area.appModel && area.appModel.navigation.hasCurrentPageProblem === true
        ? { "message": String(area.appModel.navigation.currentPageProblem),
            "dismiss": () => area.appModel.navigation.dismissCurrentPageProblem() }
        : null

    // A plugin's page from the model ({component, model}), or null when it has none to give.
    function pluginPage(page) {
        if (!page.startsWith("plugin:") || !area.appModel || typeof area.appModel.navigation.pluginPage !== "function")
            return null
        const found = area.appModel.navigation.pluginPage(page.substring("plugin:".length))
        return found && found.component !== undefined && String(found.component) !== "" ? found : null
    }

    function show() {
        area.shownPage = area.selection
        const plugin = area.pluginPage(area.selection)
        loader.sourceComponent = null
        loader.source = ""
        if (plugin !== null) {
            area.hostedPage = plugin
            loader.sourceComponent = pluginHost
            return
        }
        area.hostedPage = null
        let url = area.sourceFor(area.selection)
        // Each page takes the model it binds to as a required property.
        let inputs = { "appModel": area.appModel }
        if (area.selection === "overview") {
            inputs = { "pageModel": area.overviewPageModel }
            if (area.overviewPageModel === null)
                url = ""
        }
        if (url === "")
            loader.sourceComponent = placeholder
        else
            loader.setSource(url, inputs)
    }

    Loader {
        id: loader
        objectName: "pageLoader"
        anchors.fill: parent
        transformOrigin: Item.TopLeft
        onLoaded: {
            if (!Motion.reduceMotion) {
                entrance.restart()
            }
        }
    }

    ParallelAnimation {
        id: entrance
        NumberAnimation { target: loader; property: "scale"; from: 0.995; to: 1; duration: 220; easing.type: Easing.OutCubic }
        NumberAnimation { target: loader; property: "opacity"; from: 0; to: 1; duration: 180; easing.type: Easing.OutCubic }
    }

    Component {
        id: pluginHost
        PluginPageHost {
            component: area.hostedPage ? area.hostedPage.component : ""
            pageModel: area.hostedPage ? area.hostedPage.model : null
            problem: area.pageProblem
        }
    }

    Component {
        id: placeholder
        PlaceholderPage {
            page: area.shownPage
            pluginName: {
                const found = area.plugins.find(p => "plugin:" + p.id === area.shownPage)
                return found ? found.name : ""
            }
        }
    }
}
