#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace sorvi::codingagentsfeature {

class CodingAgentsModel;

// What the retention timeline draws: the history entries of the model's report named by
// `entryIDs`, binned by age at the report's time, laid out `chartWidth` wide for the choice
// `days`, with the summary of what that choice would clean and every text in the language of
// `english`. Follows the model's report. Main thread only.
class RetentionTimelineLayout : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* model READ model WRITE setModel NOTIFY inputsChanged)
    Q_PROPERTY(QStringList entryIDs READ entryIDs WRITE setEntryIDs NOTIFY inputsChanged)
    Q_PROPERTY(int days READ days WRITE setDays NOTIFY inputsChanged)
    Q_PROPERTY(double chartWidth READ chartWidth WRITE setChartWidth NOTIFY inputsChanged)
    Q_PROPERTY(bool english READ english WRITE setEnglish NOTIFY inputsChanged)
    // The chart and the axis show only with history entries.
    Q_PROPERTY(bool hasChart READ hasChart NOTIFY layoutChanged)
    // 27 bars [{x, y, width, height, accent}], oldest first.
    Q_PROPERTY(QVariantList bars READ bars NOTIFY layoutChanged)
    // Where the baseline, the marker and the labels stand (points, in the chart and axis rows).
    Q_PROPERTY(double baselineY READ baselineY NOTIFY layoutChanged)
    Q_PROPERTY(double markerX READ markerX NOTIFY layoutChanged)
    Q_PROPERTY(double markerLabelX READ markerLabelX NOTIFY layoutChanged)
    Q_PROPERTY(double markerLabelBottom READ markerLabelBottom NOTIFY layoutChanged)
    Q_PROPERTY(double threeMonthsX READ threeMonthsX NOTIFY layoutChanged)
    Q_PROPERTY(double oneMonthX READ oneMonthX NOTIFY layoutChanged)
    Q_PROPERTY(QString summaryText READ summaryText NOTIFY layoutChanged)
    Q_PROPERTY(int summaryCount READ summaryCount NOTIFY layoutChanged)
    // [{value, title}] of 7, 30 and 90 days.
    Q_PROPERTY(QVariantList choices READ choices NOTIFY layoutChanged)
    Q_PROPERTY(QString leadText READ leadText NOTIFY layoutChanged)
    Q_PROPERTY(QString markerText READ markerText NOTIFY layoutChanged)
    Q_PROPERTY(QString sixMonthsText READ sixMonthsText NOTIFY layoutChanged)
    Q_PROPERTY(QString threeMonthsText READ threeMonthsText NOTIFY layoutChanged)
    Q_PROPERTY(QString oneMonthText READ oneMonthText NOTIFY layoutChanged)
    Q_PROPERTY(QString nowText READ nowText NOTIFY layoutChanged)

public:
    explicit RetentionTimelineLayout(QObject* parent = nullptr);

    [[nodiscard]] QObject* model() const;
    void setModel(QObject* model);
    [[nodiscard]] QStringList entryIDs() const { return m_entryIDs; }
    void setEntryIDs(const QStringList& ids);
    [[nodiscard]] int days() const noexcept { return m_days; }
    void setDays(int days);
    [[nodiscard]] double chartWidth() const noexcept { return m_chartWidth; }
    void setChartWidth(double width);
    [[nodiscard]] bool english() const noexcept { return m_english; }
    void setEnglish(bool english);

    [[nodiscard]] bool hasChart() const noexcept { return m_hasChart; }
    [[nodiscard]] QVariantList bars() const { return m_bars; }
    [[nodiscard]] QString summaryText() const { return m_summaryText; }
    [[nodiscard]] int summaryCount() const noexcept { return m_summaryCount; }
    [[nodiscard]] QVariantList choices() const { return m_choices; }
    [[nodiscard]] double baselineY() const { return m_anchors.value(QStringLiteral("baselineY")).toDouble(); }
    [[nodiscard]] double markerX() const { return m_anchors.value(QStringLiteral("markerX")).toDouble(); }
    [[nodiscard]] double markerLabelX() const { return m_anchors.value(QStringLiteral("markerLabelX")).toDouble(); }
    [[nodiscard]] double markerLabelBottom() const { return m_anchors.value(QStringLiteral("markerLabelBottom")).toDouble(); }
    [[nodiscard]] double threeMonthsX() const { return m_anchors.value(QStringLiteral("threeMonthsX")).toDouble(); }
    [[nodiscard]] double oneMonthX() const { return m_anchors.value(QStringLiteral("oneMonthX")).toDouble(); }
    [[nodiscard]] QString leadText() const { return m_texts.value(QStringLiteral("lead")).toString(); }
    [[nodiscard]] QString markerText() const { return m_texts.value(QStringLiteral("marker")).toString(); }
    [[nodiscard]] QString sixMonthsText() const { return m_texts.value(QStringLiteral("sixMonths")).toString(); }
    [[nodiscard]] QString threeMonthsText() const { return m_texts.value(QStringLiteral("threeMonths")).toString(); }
    [[nodiscard]] QString oneMonthText() const { return m_texts.value(QStringLiteral("oneMonth")).toString(); }
    [[nodiscard]] QString nowText() const { return m_texts.value(QStringLiteral("now")).toString(); }

Q_SIGNALS:
    void inputsChanged();
    void layoutChanged();

private:
    void relayout();

    QPointer<CodingAgentsModel> m_model;
    QMetaObject::Connection m_reportConnection;
    QStringList m_entryIDs;
    int m_days = 30;
    double m_chartWidth = 0;
    bool m_english = true;
    bool m_hasChart = false;
    QVariantList m_bars;
    QVariantMap m_anchors;
    QString m_summaryText;
    int m_summaryCount = 0;
    QVariantList m_choices;
    QVariantMap m_texts;
};

}  // namespace sorvi::codingagentsfeature
