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
    // {markerX, markerLabelX, markerLabelBottom, threeMonthsX, oneMonthX, baselineY}
    Q_PROPERTY(QVariantMap anchors READ anchors NOTIFY layoutChanged)
    Q_PROPERTY(QString summaryText READ summaryText NOTIFY layoutChanged)
    Q_PROPERTY(int summaryCount READ summaryCount NOTIFY layoutChanged)
    // [{value, title}] of 7, 30 and 90 days.
    Q_PROPERTY(QVariantList choices READ choices NOTIFY layoutChanged)
    // {lead, marker, sixMonths, threeMonths, oneMonth, now}
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY layoutChanged)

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
    [[nodiscard]] QVariantMap anchors() const { return m_anchors; }
    [[nodiscard]] QString summaryText() const { return m_summaryText; }
    [[nodiscard]] int summaryCount() const noexcept { return m_summaryCount; }
    [[nodiscard]] QVariantList choices() const { return m_choices; }
    [[nodiscard]] QVariantMap texts() const { return m_texts; }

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
