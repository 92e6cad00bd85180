import QtQuick
import QtCharts
import Sorvi.Kit
import Sorvi.SpaceHistory

// The space cleanups freed, summed per hour (day window) or per day, as bars on the window's
// real time axis.
Item {
    id: chart
    // {bars: [{x, y}] outline of the bars, xMin, xMax, yMax, xMarks, yMarks}
    property var freed
    implicitHeight: 120
    height: 120
    Accessible.role: Accessible.Chart
    Accessible.name: chart.freed ? chart.freed.accessibleName : ""

    function refill() {
        if (!chart.freed) return
        ChartStyle.fill(outline, chart.freed.bars)
        ChartStyle.setMarks(time, chart.freed.xMin, chart.freed.xMax, chart.freed.xMarks)
        ChartStyle.setMarks(bytes, 0, chart.freed.yMax, chart.freed.yMarks)
    }
    onFreedChanged: chart.refill()
    Component.onCompleted: {
        ChartStyle.styleAxis(time, Theme.line, 0.35, Theme.quiet, Typography.captionFont(10))
        ChartStyle.styleAxis(bytes, Theme.line, 0.4, Theme.quiet, Typography.captionFont(10))
        chart.refill()
    }

    ChartView {
        anchors.fill: parent
        legend.visible: false
        backgroundColor: "transparent"
        plotAreaColor: "transparent"
        antialiasing: true
        backgroundRoundness: 0
        margins { left: 0; right: 0; top: 4; bottom: 0 }

        CategoryAxis { id: time; labelsPosition: CategoryAxis.AxisLabelsPositionOnValue; lineVisible: false }
        CategoryAxis { id: bytes; labelsPosition: CategoryAxis.AxisLabelsPositionOnValue; lineVisible: false }

        AreaSeries {
            objectName: "freedBars"
            axisX: time
            axisY: bytes
            color: ChartStyle.withAlpha(Theme.success, 0.82)
            borderWidth: 0
            borderColor: "transparent"
            upperSeries: LineSeries { id: outline }
        }
    }
}
