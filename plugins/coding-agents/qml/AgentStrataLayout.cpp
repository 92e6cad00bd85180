/*
 * Turns the page's per-agent figures into ready-to-draw rows, footer, legend and swatches for a
 * stacked bar chart. Setters store an input and emit inputsChanged, which runs relayout(); that
 * rebuilds all outputs and emits layoutChanged once. Row choice, scaling and bar geometry come
 * from the chart helpers, while this class converts between QML values and their plain types.
 * Clicks change nothing here: toggle() only asks for a filter, and the page answers by setting it.
 */
#include "AgentStrataLayout.h"

#include <optional>

#include "ChartPaths.h"
#include "core/scan-model/SizeText.h"
#include "plugins/coding-agents/CodingAgentsChartTexts.h"
#include "plugins/coding-agents/CodingAgentsCharts.h"

namespace sorvi::codingagentsfeature {
namespace {

using Texts = CodingAgentsChartTexts;

// Figures pass through double, which holds whole numbers exactly up to 2^53. A missing key gives
// an invalid QVariant and so 0.
std::int64_t bytesOf(const QVariant& value) { return static_cast<std::int64_t>(value.toDouble()); }

QString pathOf(const ChartRect& layer, double barWidth) { return polygonPath(roundedLayerOutline(layer, barWidth)); }

}  // namespace

AgentStrataLayout::AgentStrataLayout(QObject* parent) : QObject(parent) {
    // Connected before anyone else can listen, so on a change relayout() runs first and other
    // inputsChanged handlers already see the new rows.
    connect(this, &AgentStrataLayout::inputsChanged, this, &AgentStrataLayout::relayout);
    // Fills the fixed texts, legend and swatches even if no input is ever set.
    relayout();
}

void AgentStrataLayout::setAgents(const QVariantList& agents) {
    // Lists are not compared, so every assignment lays out again, even with equal content. The
    // other setters return early on an unchanged value.
    m_agents = agents;
    Q_EMIT inputsChanged();
}

void AgentStrataLayout::setFilter(const QString& filter) {
    if (filter == m_filter) return;
    m_filter = filter;
    Q_EMIT inputsChanged();
}

void AgentStrataLayout::setShowsAll(bool showsAll) {
    if (showsAll == m_showsAll) return;
    m_showsAll = showsAll;
    Q_EMIT inputsChanged();
}

void AgentStrataLayout::setBarCellWidth(double width) {
    if (width == m_barCellWidth) return;
    m_barCellWidth = width;
    Q_EMIT inputsChanged();
}

void AgentStrataLayout::setBarHeight(double height) {
    if (height == m_barHeight) return;
    m_barHeight = height;
    Q_EMIT inputsChanged();
}

void AgentStrataLayout::setEnglish(bool english) {
    if (english == m_english) return;
    m_english = english;
    Q_EMIT inputsChanged();
}

void AgentStrataLayout::toggle(const QString& agentID) {
    const std::optional<std::string> current =
        m_filter.isEmpty() ? std::nullopt : std::optional<std::string>(m_filter.toStdString());
    // m_filter stays as it is until the page sets it. With "a" filtered, a click on "a" requests
    // "" and a click on "b" requests "b".
    Q_EMIT filterRequested(QString::fromStdString(toggledFilter(current, agentID.toStdString()).value_or("")));
}

void AgentStrataLayout::relayout() {
    std::vector<StrataAgent> figures;
    // Runs parallel to figures: both get one element per agent in the same order, so row.agent
    // indexes either. Skipping an agent in only one of them would pair names with the wrong sizes.
    std::vector<QVariantMap> maps;
    for (const QVariant& value : m_agents) {
        const QVariantMap agent = value.toMap();
        maps.push_back(agent);
        figures.push_back({agent.value(QStringLiteral("id")).toString().toStdString(),
                           bytesOf(agent.value(QStringLiteral("totalBytes"))),
                           bytesOf(agent.value(QStringLiteral("cleanableBytes"))),
                           bytesOf(agent.value(QStringLiteral("selectedBytes")))});
    }
    // QML uses "" for no filter, while the chart helpers expect nullopt.
    const std::optional<std::string> filter =
        m_filter.isEmpty() ? std::nullopt : std::optional<std::string>(m_filter.toStdString());
    const StrataRows layout = strataRows(figures, filter, m_showsAll);

    m_rows.clear();
    for (const StrataRow& row : layout.rows) {
        const StrataAgent& agent = figures[row.agent];
        const QVariantMap& source = maps[row.agent];
        // The scale comes from the row, not from this agent's own total, so strataRows decides how
        // bars compare in length.
        const StrataBar bar =
            strataBar(m_barCellWidth, m_barHeight, agent.totalBytes, row.scale, agent.cleanable, agent.selected);
        const QString name = source.value(QStringLiteral("name")).toString();
        const QString chip = source.value(QStringLiteral("chip")).toString();
        const QString help = textIn(Texts::rowHelp(agent.totalBytes, agent.cleanable, agent.selected), m_english);
        // These keys are what the QML side reads by name, so renaming one here breaks its binding
        // without a compile error.
        m_rows.append(QVariantMap{
            {QStringLiteral("id"), QString::fromStdString(agent.id)},
            {QStringLiteral("name"), name},
            {QStringLiteral("state"), source.value(QStringLiteral("state"))},
            {QStringLiteral("sizeText"), QString::fromStdString(scan::SizeText::bytes(agent.totalBytes))},
            {QStringLiteral("help"), help},
            {QStringLiteral("accessibleName"), name + QStringLiteral(", ") + chip + QStringLiteral(", ") + help},
            {QStringLiteral("isChosen"), row.isChosen},
            {QStringLiteral("isDimmed"), row.isDimmed},
            {QStringLiteral("barWidth"), bar.width},
            {QStringLiteral("trackPath"), pathOf(bar.track, bar.width)},
            {QStringLiteral("cleanablePath"), pathOf(bar.cleanable, bar.width)},
            {QStringLiteral("selectedPath"), pathOf(bar.selected, bar.width)},
            {QStringLiteral("trackWidth"), bar.track.width},
            {QStringLiteral("cleanableX"), bar.cleanable.x},
            {QStringLiteral("cleanableWidth"), bar.cleanable.width},
            {QStringLiteral("selectedX"), bar.selected.x},
            {QStringLiteral("selectedWidth"), bar.selected.width},
            {QStringLiteral("stripesPath"), stripesPath(bar.stripes)},
        });
    }
    m_hasFooter = layout.hasFooter;
    // No footer gives an empty text. Otherwise an expanded list offers to show fewer, and a
    // collapsed one tells how many agents are hidden and their bytes.
    m_footerText = !m_hasFooter    ? QString()
                   : m_showsAll    ? textIn(Texts::showFewer(), m_english)
                                   : textIn(Texts::moreAgents(layout.hiddenCount, layout.hiddenBytes), m_english);
    // The swatch paths share this map with the texts and are read back through their own getters
    // by the same keys.
    m_texts = QVariantMap{
        {QStringLiteral("byAgent"), textIn(Texts::byAgent(), m_english)},
        {QStringLiteral("showAll"), textIn(Texts::showAll(), m_english)},
        {QStringLiteral("swatchPath"), polygonPath(roundedLayerOutline({0, 0, 12, 8}, 12, 2))},
        {QStringLiteral("swatchStripes"), stripesPath(stripes({0, 0, 12, 8}))},
    };
    m_legend = QVariantList{
        QVariantMap{{QStringLiteral("kind"), QStringLiteral("stays")},
                    {QStringLiteral("text"), textIn(Texts::legendStays(), m_english)}},
        QVariantMap{{QStringLiteral("kind"), QStringLiteral("cleanable")},
                    {QStringLiteral("text"), textIn(Texts::legendCleanable(), m_english)}},
        QVariantMap{{QStringLiteral("kind"), QStringLiteral("selected")},
                    {QStringLiteral("text"), textIn(Texts::legendSelected(), m_english)}},
    };
    // Emitted last, after every output is replaced, so bindings never read new rows beside an old
    // footer or legend. It also announces filterSet, which is derived from m_filter.
    Q_EMIT layoutChanged();
}

}  // namespace sorvi::codingagentsfeature
