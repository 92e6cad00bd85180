import QtQuick
import QtQuick.Controls.Basic
import Sorvi.Kit

// The list in which a cleanup is reviewed: one row per item of the model, in its order, each
// with its selection mark, thumbnail, name, reason, path, size, Quick Look and Show in File
// Manager. Rows are built only while visible. A click on a selectable row, Space and the arrow
// keys work through the model, which reports toggles, previews and reveals to the owner; the
// list never changes the selection itself. Takes at least 180 points of height.
ListView {
    id: list
    required property ReviewListModel reviewModel
    // Keys work while the list is shown and its window is active.
    property bool keyboardActive: visible

    model: reviewModel
    clip: true
    reuseItems: true
    spacing: 0
    implicitHeight: 180
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {}

    Connections {
        target: list.reviewModel
        function onHighlightedPathChanged() {
            const row = list.reviewModel.highlightedRow
            if (row >= 0)
                list.positionViewAtIndex(row, ListView.Contain)
        }
    }
    ReviewListKeyboard {
        window: list.Window.window
        model: list.reviewModel
        active: list.keyboardActive
    }

    // qmllint disable unqualified
    delegate: ReviewRow {
        width: ListView.view ? ListView.view.width : 0
        reviewModel: list.reviewModel
    }
}
