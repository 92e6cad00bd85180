import QtQuick
import Sorvi.Kit

// The sidebar's header: the application's icon beside the product name and its description.
Row {
    id: brand
    property real markSize: 40 * Typography.textScale
    spacing: 14

    Image {
        width: brand.markSize
        height: brand.markSize
        anchors.verticalCenter: parent.verticalCenter
        source: Qt.resolvedUrl("icons/sorvi.svg")
        sourceSize: Qt.size(brand.markSize * 2, brand.markSize * 2)
        fillMode: Image.Stretch
        smooth: true
        mipmap: true
        Accessible.ignored: true
    }

    Column {
        anchors.verticalCenter: parent.verticalCenter
        spacing: 3
        width: brand.width - brand.markSize - brand.spacing
        KitText {
            text: "Sorvi"
            font: Typography.system(19 * Typography.textScale, "semibold", Theme.usesSerifTitles ? "serif" : "default")
            color: Theme.ink
        }
        KitText {
            width: parent.width
            text: Localization.english ? "Linux Cleanup & Optimization" : "Linux 清理与优化"
            font: Typography.caption
            color: Theme.muted
            // The description wraps to a second line rather than being cut off.
            wrapMode: Text.Wrap
            maximumLineCount: 2
        }
    }
}
