import QtQuick
import Sorvi.Kit

// A page-less feature's settings view as its plugin hands it to the detail sheet.
KitText {
    property var pageModel
    text: "Show in the menu bar"
}
