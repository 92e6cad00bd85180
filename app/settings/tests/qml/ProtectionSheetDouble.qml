import QtQuick

// The kit's protection-list sheet as the page hosts it: a home folder and a service in, a
// dismissal out.
Rectangle {
    property string homePath
    property var service
    // The home folder the sheet had when it was completed, when the real sheet loads the list.
    property string homeWhenLoaded
    Component.onCompleted: homeWhenLoaded = homePath
    signal dismissRequested()
    width: 300
    height: 200
}
