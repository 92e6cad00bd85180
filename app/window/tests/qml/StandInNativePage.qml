import QtQuick
import Sorvi.Kit

// A plugin page built on the kit's page container, which shows the page problem itself.
NativePage {
    objectName: "standInNativePage"
    required property var pageModel
    title: pageModel ? pageModel.objectName : ""
}
