import QtQuick
import Sorvi.Kit

// The page shown for a selection whose page is not part of this build.
Item {
    id: placeholder
    property string page
    property string pluginName
    objectName: "placeholderPage"

    readonly property string pageTitle: {
        const english = Localization.english
        if (page === "overview") return english ? "Overview" : "概览"
        if (page === "market") return english ? "Feature Market" : "功能市场"
        if (page === "settings") return english ? "Settings" : "设置"
        if (page === "onboarding") return english ? "Choose Features" : "选择功能"
        return pluginName !== "" ? pluginName : (english ? "Feature" : "功能")
    }

    EmptyState {
        anchors.centerIn: parent
        width: Math.min(parent.width - 80, 420)
        title: placeholder.pageTitle
        subtitle: Localization.english ? "This page is not available in this build yet."
                                       : "此版本还没有这个页面。"
        systemImage: "tray"
    }
}
