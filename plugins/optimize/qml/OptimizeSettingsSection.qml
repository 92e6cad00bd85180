import QtQuick
import QtQuick.Controls.Basic
import Sorvi.Kit
import Sorvi.Optimize

// Optimize's part of the Settings page: the button that opens the safeguard sheet (reloading
// the list first, as every way of opening it does).
Item {
    id: section
    objectName: "optimizeSettingsSection"
    required property OptimizeModel pageModel
    width: parent ? parent.width : implicitWidth
    implicitWidth: button.implicitWidth
    implicitHeight: button.implicitHeight

    Binding { target: section.pageModel; property: "english"; value: Localization.english }

    ActionButton {
        id: button
        objectName: "settingsSafeguardsButton"
        text: section.pageModel.texts.safeguards
        systemImage: "slider.horizontal.3"
        onClicked: section.pageModel.openSafeguards()
    }

    OptimizeSafeguardSheet {
        objectName: "settingsSafeguardPopup"
        visible: section.pageModel.showingSafeguards
        pageModel: section.pageModel
    }
}
