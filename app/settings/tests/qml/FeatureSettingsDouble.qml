import QtQuick
import Sorvi.Kit

// A feature's settings view as a plugin hands it to the page.
KitText {
    property var pageModel
    text: "Keep 30 days"
}
