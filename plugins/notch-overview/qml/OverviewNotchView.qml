import QtQuick
import QtQuick.Layouts
import QtQuick.Shapes
import Sorvi.Kit
import Sorvi.NotchOverview

// The black band around the camera housing: the strip with the two chosen figures on both sides
// of the camera gap and, below it, the panel of details that a click on the strip opens. The
// view holds no state of its own: the owner hands it the figures, the layout and the expansion
// flag, and handles its two requests.
Item {
    id: view
    // The overview snapshot's figures: hasReport, isLowSpace, score, availableBytes,
    // diskUsedPercent, memoryUsedPercent, cpuUsedPercent, networkDownMBs, networkUpMBs,
    // cpuCores, networkRxHistory, networkTxHistory (a missing figure is undefined or null).
    property var snapshot: ({ hasReport: false, isLowSpace: false })
    // The metrics' value texts in both languages: { en: { health: …, available: … }, zh: { … } }.
    property var figureTexts: ({ en: {}, zh: {} })
    // The raw values of the two chosen metrics.
    property string leftMetric: "health"
    property string rightMetric: "available"
    // cameraGapWidth, sideWidth, stripHeight, panelWidth, expandedExtra.
    property var layout: ({ cameraGapWidth: 160, sideWidth: 72, stripHeight: 32, panelWidth: 304, expandedExtra: 228 })
    property bool expanded: false
    property bool english: true
    property bool reduceMotion: Motion.reduceMotion

    signal toggleRequested()
    signal openOverviewRequested()

    readonly property bool hasReport: snapshot.hasReport === true
    readonly property bool isLowSpace: snapshot.isLowSpace === true
    readonly property color healthColor: NotchDrawing.healthColor(snapshot.score, isLowSpace)
    readonly property var valueTexts: (english ? figureTexts.en : figureTexts.zh) || ({})
    // 0 collapsed, 1 expanded; heights, opacity, corner radius and glow all follow it.
    property real expansion: expanded ? 1 : 0
    readonly property real bottomRadius: NotchDrawing.collapsedBottomRadius
        + (NotchDrawing.expandedBottomRadius - NotchDrawing.collapsedBottomRadius) * expansion

    Behavior on expansion {
        enabled: !view.reduceMotion
        NumberAnimation {
            duration: NotchDrawing.expansionMilliseconds
            easing.type: Easing.BezierSpline
            easing.bezierCurve: [0.42, 0, 0.58, 1, 1, 1]
        }
    }

    width: layout.panelWidth
    height: layout.stripHeight + layout.expandedExtra * expansion
    clip: true
    Accessible.role: Accessible.Grouping

    Shape {
        objectName: "bezel"
        anchors.fill: parent
        ShapePath {
            strokeColor: "transparent"
            fillColor: "black"
            PathSvg { path: NotchDrawing.bezelOutline(view.width, view.height, view.bottomRadius) }
        }
    }

    // The glow behind the details: a soft ellipse of the health colour, drawn as a radial
    // gradient that stands in for a blurred 180 × 64 ellipse (blur radius 24).
    Item {
        id: glow
        objectName: "glow"
        width: 180 + 2 * 24
        height: width
        anchors.centerIn: parent
        anchors.verticalCenterOffset: 10
        opacity: view.expansion
        visible: opacity > 0
        transform: Scale { origin.x: glow.width / 2; origin.y: glow.height / 2; yScale: (64 + 2 * 24) / glow.width }
        Shape {
            anchors.fill: parent
            ShapePath {
                strokeColor: "transparent"
                fillGradient: RadialGradient {
                    centerX: glow.width / 2; centerY: glow.height / 2; centerRadius: glow.width / 2
                    focalX: glow.width / 2; focalY: glow.height / 2
                    GradientStop { position: 0; color: Qt.rgba(view.healthColor.r, view.healthColor.g, view.healthColor.b, 0.16) }
                    GradientStop { position: 0.45; color: Qt.rgba(view.healthColor.r, view.healthColor.g, view.healthColor.b, 0.13) }
                    GradientStop { position: 0.75; color: Qt.rgba(view.healthColor.r, view.healthColor.g, view.healthColor.b, 0.06) }
                    GradientStop { position: 1; color: Qt.rgba(view.healthColor.r, view.healthColor.g, view.healthColor.b, 0) }
                }
                PathAngleArc {
                    centerX: glow.width / 2; centerY: glow.height / 2
                    radiusX: glow.width / 2; radiusY: glow.height / 2
                    startAngle: 0; sweepAngle: 360
                }
            }
        }
    }

    // One chosen figure: a spinner before the first report, else (for health a dot and) the
    // metric's value text, shrinking to 65 % before it leaves the visible part of its side.
    component MetricFigure: Row {
        id: figure
        property string metric
        property real maximumWidth: 64
        property bool hasReport: false
        property string valueText
        property color dotColor: "white"
        property color textColor: "white"
        readonly property bool showsDot: metric === "health"
        readonly property real textRoom: Math.max(0, maximumWidth - (showsDot ? dot.width + spacing : 0))

        spacing: 5
        NotchSpinner {
            anchors.verticalCenter: parent.verticalCenter
            visible: !figure.hasReport
        }
        Rectangle {
            id: dot
            objectName: "healthDot"
            anchors.verticalCenter: parent.verticalCenter
            visible: figure.hasReport && figure.showsDot
            width: 5
            height: 5
            radius: 2.5
            color: figure.dotColor
        }
        TextMetrics {
            id: fullWidth
            text: value.text
            font: value.font
        }
        Text {
            id: value
            objectName: "figure_" + figure.metric
            anchors.verticalCenter: parent.verticalCenter
            visible: figure.hasReport
            width: Math.min(Math.ceil(fullWidth.advanceWidth), figure.textRoom)
            text: figure.valueText
            color: figure.textColor
            font: Typography.system(11, "semibold", "rounded")
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 7
            maximumLineCount: 1
            horizontalAlignment: Text.AlignHCenter
        }
    }

    // The free-space figure turns amber while space is low; every other figure stays white 92 %.
    function figureColor(metric) {
        return metric === "available" && isLowSpace ? healthColor : Qt.rgba(1, 1, 1, 0.92)
    }

    Column {
        width: view.width
        spacing: 0

        Item {
            id: strip
            objectName: "strip"
            width: view.width
            height: view.layout.stripHeight
            activeFocusOnTab: true
            Accessible.role: Accessible.Button
            Accessible.name: NotchDrawing.stripLabel(view.hasReport, view.leftMetric, view.valueTexts[view.leftMetric] || "",
                                                     view.rightMetric, view.valueTexts[view.rightMetric] || "", view.english)
            Accessible.description: NotchDrawing.text("stripHint", view.english)
            Accessible.onPressAction: view.toggleRequested()
            Keys.onSpacePressed: view.toggleRequested()
            Keys.onReturnPressed: view.toggleRequested()

            // The side boxes reach 8 past the panel's edges; the figures hug the camera and keep
            // to the visible part of their side.
            Row {
                anchors.centerIn: parent
                Item {
                    width: view.layout.sideWidth + 8
                    height: strip.height
                    MetricFigure {
                        objectName: "leftFigure"
                        metric: view.leftMetric
                        hasReport: view.hasReport
                        valueText: view.valueTexts[view.leftMetric] || ""
                        dotColor: view.healthColor
                        textColor: view.figureColor(view.leftMetric)
                        maximumWidth: view.layout.sideWidth - 8
                        anchors.right: parent.right
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
                Item {
                    objectName: "cameraGap"
                    width: view.layout.cameraGapWidth
                    height: strip.height
                }
                Item {
                    width: view.layout.sideWidth + 8
                    height: strip.height
                    MetricFigure {
                        objectName: "rightFigure"
                        metric: view.rightMetric
                        hasReport: view.hasReport
                        valueText: view.valueTexts[view.rightMetric] || ""
                        dotColor: view.healthColor
                        textColor: view.figureColor(view.rightMetric)
                        maximumWidth: view.layout.sideWidth - 8
                        anchors.left: parent.left
                        anchors.leftMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
            }
            MouseArea {
                objectName: "stripArea"
                anchors.fill: parent
                onClicked: view.toggleRequested()
            }
            FocusRing { anchors.margins: 1; cornerRadius: 4 }
        }

        Item {
            id: details
            objectName: "details"
            width: view.width
            height: view.layout.expandedExtra * view.expansion
            opacity: view.expansion
            visible: view.expansion > 0
            enabled: view.expanded
            clip: true
            Accessible.ignored: !view.expanded

            ColumnLayout {
                x: 16
                y: 8
                width: parent.width - 32
                spacing: 10

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 12
                    NotchHealthRing {
                        objectName: "healthRing"
                        score: view.snapshot.score
                        color: view.healthColor
                        english: view.english
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 8
                        NotchMeter {
                            objectName: "diskMeter"
                            Layout.fillWidth: true
                            title: NotchDrawing.text("diskTitle", view.english)
                            detail: NotchDrawing.diskDetail(view.snapshot.availableBytes, view.english)
                            progress: NotchDrawing.percentFraction(view.snapshot.diskUsedPercent)
                            color: view.isLowSpace ? view.healthColor : Qt.rgba(0.62, 0.84, 1.00, 1)
                        }
                        NotchMeter {
                            objectName: "memoryMeter"
                            Layout.fillWidth: true
                            readonly property color load: Theme.color(NotchDrawing.loadRole(view.snapshot.memoryUsedPercent))
                            title: NotchDrawing.text("memoryTitle", view.english)
                            detail: NotchDrawing.percentText(view.snapshot.memoryUsedPercent, view.english)
                            progress: NotchDrawing.percentFraction(view.snapshot.memoryUsedPercent)
                            color: Qt.rgba(load.r, load.g, load.b, 0.95)
                        }
                    }
                }
                NotchCPUVisual {
                    objectName: "cpuVisual"
                    Layout.fillWidth: true
                    usage: view.snapshot.cpuUsedPercent
                    cores: view.snapshot.cpuCores || []
                    english: view.english
                }
                NotchNetworkVisual {
                    objectName: "networkVisual"
                    Layout.fillWidth: true
                    downRate: view.snapshot.networkDownMBs || 0
                    upRate: view.snapshot.networkUpMBs || 0
                    rxHistory: view.snapshot.networkRxHistory || []
                    txHistory: view.snapshot.networkTxHistory || []
                    downColor: Qt.rgba(0.45, 0.72, 1.00, 1)
                    upColor: Qt.rgba(0.55, 0.90, 0.68, 1)
                    english: view.english
                }
                Item {
                    id: openButton
                    objectName: "openOverviewButton"
                    Layout.fillWidth: true
                    implicitHeight: 14 + 12
                    activeFocusOnTab: true
                    Accessible.role: Accessible.Button
                    Accessible.name: openLabel.text
                    Accessible.description: NotchDrawing.text("openOverviewHint", view.english)
                    Accessible.onPressAction: view.openOverviewRequested()
                    Keys.onSpacePressed: view.openOverviewRequested()
                    Keys.onReturnPressed: view.openOverviewRequested()

                    Rectangle {
                        anchors.fill: parent
                        radius: height / 2
                        color: Qt.rgba(view.healthColor.r, view.healthColor.g, view.healthColor.b, 0.18)
                    }
                    Text {
                        id: openLabel
                        anchors.centerIn: parent
                        text: NotchDrawing.text("openOverview", view.english)
                        color: view.healthColor
                        font: Typography.system(11, "semibold", "default")
                        Accessible.ignored: true
                    }
                    MouseArea {
                        objectName: "openOverviewArea"
                        anchors.fill: parent
                        onClicked: view.openOverviewRequested()
                    }
                    FocusRing { cornerRadius: openButton.height / 2 }
                }
            }
        }
    }
}
