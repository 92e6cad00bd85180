import QtQuick

// A plugin page without a problem banner of its own.
Item {
    objectName: "standInPlainPage"
    required property var pageModel
}
