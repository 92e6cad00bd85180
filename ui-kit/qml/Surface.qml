import QtQuick
import Sorvi.Kit

// A framed area: a rounded fill of the role's colour with a hairline outline in the line colour;
// fill opacity and outline width come from the current theme.
Rectangle {
    // "panel", "row", "field", "tag", "control", "selectedControl" or "primaryControl"
    property string role: "panel"
    // A negative radius takes the role's default.
    property real cornerRadius: -1

    readonly property color fillColor: Theme[Theme.surfaceFillRole(role)]
    readonly property real fillOpacity: Theme.surfaceFillOpacity(role, Theme.theme)

    radius: cornerRadius >= 0 ? cornerRadius : Theme.surfaceRadius(role)
    color: Qt.rgba(fillColor.r, fillColor.g, fillColor.b, fillOpacity)
    border.color: Theme.line
    border.width: Theme.outlineWidth
    antialiasing: true
}
