import QtQuick
import QtCharts
import Sorvi.Kit
import Sorvi.SpaceHistory

// The locations that grew most: one horizontal bar per item, the first item at the top (the
// category domain is the labels in reverse item order), byte marks along the bottom.
Item {
    id: chart
    // {bars: [{label, value}] in reverse item order, xMax, xMarks, height}
    property var growth
    implicitHeight: chart.growth ? chart.growth.height : 96
    height: implicitHeight
    Accessible.role: Accessible.Chart
    Accessible.name: chart.growth ? chart.growth.accessibleName : ""

    function refill() {
        if (!chart.growth) return
        const labels = []
        const values = []
        for (const bar of chart.growth.bars) {
            labels.push(bar.label)
            values.push(bar.value)
        }
        locations.categories = labels
        growthBars.values = values
        ChartStyle.setMarks(bytes, 0, chart.growth.xMax, chart.growth.xMarks)
    }
    onGrowthChanged: chart.refill()
    Component.onCompleted: {
        ChartStyle.styleAxis(bytes, Theme.line, 0.4, Theme.quiet, Typography.captionFont(10))
        ChartStyle.styleCategories(locations, Theme.ink, Typography.captionFont(11))
        chart.refill()
    }

    ChartView {
        anchors.fill: parent
        legend.visible: false
        backgroundColor: "transparent"
        plotAreaColor: "transparent"
        antialiasing: true
        backgroundRoundness: 0
        margins { left: 0; right: 0; top: 0; bottom: 0 }

        HorizontalBarSeries {
            objectName: "growthSeries"
            axisY: BarCategoryAxis { id: locations; lineVisible: false; gridVisible: false }
            axisX: CategoryAxis { id: bytes; labelsPosition: CategoryAxis.AxisLabelsPositionOnValue; lineVisible: false }
            BarSet {
                id: growthBars
                color: ChartStyle.withAlpha(Theme.danger, 0.82)
                borderColor: "transparent"
                borderWidth: 0
            }
        }
    }
}
