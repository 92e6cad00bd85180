/*
 * Recomputes everything the timeline shows in one pass whenever an input or the model's report
 * changes. Each setter ignores an unchanged value and otherwise emits inputsChanged, which the
 * constructor ties to relayout; a new report reaches relayout directly. That pass picks the wanted
 * entries, has the chart functions bin, place and sum them, stores the results in the fields the
 * getters read, and ends with layoutChanged.
 */
#include "RetentionTimelineLayout.h"

#include <set>

#include "ChartPaths.h"
#include "plugins/coding-agents/CodingAgentsChartTexts.h"
#include "plugins/coding-agents/CodingAgentsCharts.h"
#include "plugins/coding-agents/CodingAgentsModel.h"

namespace sorvi::codingagentsfeature {
namespace {

using Texts = CodingAgentsChartTexts;

}  // namespace

RetentionTimelineLayout::RetentionTimelineLayout(QObject* parent) : QObject(parent) {
    // This is the first connection to the signal, so on one thread the layout is already
    // recomputed when later listeners of inputsChanged run.
    connect(this, &RetentionTimelineLayout::inputsChanged, this, &RetentionTimelineLayout::relayout);
    // Without inputs this still fills the choices and the texts, for 30 days in English.
    relayout();
}

QObject* RetentionTimelineLayout::model() const { return m_model.data(); }

void RetentionTimelineLayout::setModel(QObject* model) {
    // An object of another type casts to null and so detaches the current model.
    auto* typed = qobject_cast<CodingAgentsModel*>(model);
    if (typed == m_model) return;
    // The old model's report signal must be cut first, or its later reports would still trigger a
    // layout here.
    disconnect(m_reportConnection);
    m_model = typed;
    if (typed)
        m_reportConnection =
            connect(typed, &CodingAgentsModel::reportChanged, this, &RetentionTimelineLayout::relayout);
    Q_EMIT inputsChanged();
}

void RetentionTimelineLayout::setEntryIDs(const QStringList& ids) {
    if (ids == m_entryIDs) return;
    m_entryIDs = ids;
    Q_EMIT inputsChanged();
}

void RetentionTimelineLayout::setDays(int days) {
    if (days == m_days) return;
    m_days = days;
    Q_EMIT inputsChanged();
}

void RetentionTimelineLayout::setChartWidth(double width) {
    if (width == m_chartWidth) return;
    m_chartWidth = width;
    Q_EMIT inputsChanged();
}

void RetentionTimelineLayout::setEnglish(bool english) {
    if (english == m_english) return;
    m_english = english;
    Q_EMIT inputsChanged();
}

void RetentionTimelineLayout::relayout() {
    std::vector<CodingAgentEntry> entries;
    Date now = std::chrono::system_clock::now();
    // The QPointer turns null when the model is destroyed; with no model or no report the entries
    // stay empty and the current time is used.
    if (m_model && m_model->report()) {
        const auto& report = *m_model->report();
        // Ages count from the report's time, so the same report gives the same bins however long
        // the page stays open.
        now = report.generatedAt();
        // The set makes repeated ids count once, and the entries keep the report's order; ids the
        // report lacks are passed over.
        std::set<std::string> wanted;
        for (const QString& id : m_entryIDs) wanted.insert(id.toStdString());
        for (const CodingAgentEntry& entry : report.entries())
            if (wanted.contains(entry.id())) entries.push_back(entry);
    }
    const TimelineBins bins = timelineBins(entries, now);
    const TimelineGeometry geometry = timelineGeometry(bins, m_chartWidth, m_days);
    const TimelineSummary summary = timelineSummary(entries, m_days, now);

    m_hasChart = !entries.empty();
    m_bars.clear();
    for (const TimelineBar& bar : geometry.bars)
        m_bars.append(QVariantMap{{QStringLiteral("x"), bar.rect.x},
                                  {QStringLiteral("y"), bar.rect.y},
                                  {QStringLiteral("width"), bar.rect.width},
                                  {QStringLiteral("height"), bar.rect.height},
                                  {QStringLiteral("accent"), bar.accent}});
    m_anchors = QVariantMap{{QStringLiteral("markerX"), geometry.marker.x},
                            {QStringLiteral("markerLabelX"), geometry.markerLabelX},
                            {QStringLiteral("markerLabelBottom"), geometry.markerLabelBottom},
                            {QStringLiteral("threeMonthsX"), geometry.threeMonthsX},
                            {QStringLiteral("oneMonthX"), geometry.oneMonthX},
                            {QStringLiteral("baselineY"), geometry.baseline.y}};
    m_summaryCount = static_cast<int>(summary.count);
    m_summaryText = textIn(Texts::timelineSummary(summary.count, summary.bytes), m_english);
    m_choices.clear();
    for (const std::int64_t choice : kRetentionChoices)
        m_choices.append(QVariantMap{{QStringLiteral("value"), static_cast<int>(choice)},
                                     {QStringLiteral("title"), textIn(Texts::dayChoice(choice), m_english)}});
    m_texts = QVariantMap{{QStringLiteral("lead"), textIn(Texts::cleanOlderThan(), m_english)},
                          {QStringLiteral("marker"), textIn(Texts::markerLabel(m_days), m_english)},
                          {QStringLiteral("sixMonths"), textIn(Texts::sixMonthsAgo(), m_english)},
                          {QStringLiteral("threeMonths"), textIn(Texts::threeMonthsAgo(), m_english)},
                          {QStringLiteral("oneMonth"), textIn(Texts::oneMonthAgo(), m_english)},
                          {QStringLiteral("now"), textIn(Texts::now(), m_english)}};
    // Emitted once, after all fields are written, so bindings never read a mix of old and new
    // layout.
    Q_EMIT layoutChanged();
}

}  // namespace sorvi::codingagentsfeature
