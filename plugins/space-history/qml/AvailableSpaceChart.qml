import QtQuick
import QtCharts
import Sorvi.Kit
import Sorvi.SpaceHistory

// The available space of the window: a smoothed area and line through the snapshots (the same
// polyline, computed by the model in the plot's pixel space), point marks for 12 points or
// fewer, and the exact padded vertical range. The axis marks and their texts are the model's.
Item {
    id: chart
    property SpaceHistoryModel pageModel
    property int window: 1
    property string accessibleName
    readonly property var series: {
        if (!chart.pageModel) return null
        chart.pageModel.revision
        // The plot is the view less its axis labels; the curve's shape needs only its proportions,
        // and reading the laid-out plot area would feed the marks back into the series.
        return chart.pageModel.availableChart(chart.window, Math.max(1, view.width - 90), Math.max(1, view.height - 34))
    }
    implicitHeight: 168
    height: 168
    Accessible.role: Accessible.Chart
    Accessible.name: chart.accessibleName

    function refill() {
        if (!chart.series || chart.series.curve === undefined) return
        ChartStyle.fill(edge, chart.series.curve)
        ChartStyle.fill(line, chart.series.curve)
        ChartStyle.fill(markers, chart.series.markers ? chart.series.points : [])
        ChartStyle.setMarks(xAxis, chart.series.xMin, chart.series.xMax, chart.series.xMarks)
        ChartStyle.setMarks(yAxis, chart.series.low, chart.series.high, chart.series.yMarks)
    }
    onSeriesChanged: chart.refill()
    Component.onCompleted: {
        ChartStyle.styleAxis(xAxis, Theme.line, 0.35, Theme.quiet, Typography.captionFont(10))
        ChartStyle.styleAxis(yAxis, Theme.line, 0.4, Theme.quiet, Typography.captionFont(10))
        chart.refill()
    }

    ChartView {
        id: view
        anchors.fill: parent
        legend.visible: false
        backgroundColor: "transparent"
        plotAreaColor: "transparent"
        antialiasing: true
        backgroundRoundness: 0
        margins { left: 0; right: 0; top: 4; bottom: 0 }

        CategoryAxis { id: xAxis; labelsPosition: CategoryAxis.AxisLabelsPositionOnValue; lineVisible: false }
        CategoryAxis { id: yAxis; labelsPosition: CategoryAxis.AxisLabelsPositionOnValue; lineVisible: false }

        AreaSeries {
            axisX: xAxis
            axisY: yAxis
            color: ChartStyle.withAlpha(Theme.accent, 0.16)
            borderWidth: 0
            borderColor: "transparent"
            upperSeries: LineSeries { id: edge }
        }
        LineSeries {
            id: line
            objectName: "availableLine"
            axisX: xAxis
            axisY: yAxis
            color: Theme.accent
            width: 2
            capStyle: Qt.RoundCap
        }
        ScatterSeries {
            id: markers
            objectName: "availableMarkers"
            axisX: xAxis
            axisY: yAxis
            color: Theme.accent
            borderColor: Theme.accent
            borderWidth: 0
            markerSize: 6
        }
    }
}
