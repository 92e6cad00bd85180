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

    Popup {
        objectName: "settingsSafeguardPopup"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        focus: true
        padding: 0
        visible: section.pageModel.showingSafeguards
        onClosed: section.pageModel.cancelSafeguards()
        OptimizeSafeguardSheet {
            pageModel: section.pageModel
        }
    }
}
