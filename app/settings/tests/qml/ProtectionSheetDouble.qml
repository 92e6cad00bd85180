import QtQuick

// The kit's protection-list sheet as the page hosts it: a home folder in, a dismissal out.
Rectangle {
    property string homePath
    signal dismissRequested()
    width: 300
    height: 200
}
