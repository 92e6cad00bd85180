/*
 * Turns status reports and process listings into the maps, lists and texts an overview page
 * displays, and carries the page's quit, force-quit and reveal requests back to the system. New
 * data is stored first, then handed to the process table through refreshProcessTable, and then
 * rendered into cards and hero by rebuild, which ends with reportChanged. The rendered values hold
 * finished text in the current language, so a language switch has to render them again. Helpers in
 * the unnamed namespace each convert one kind of card body; colours leave as role names and
 * missing figures as empty variants. Process actions resolve a key to a row and then to a process
 * with its start time, so they do not depend on a row staying in place.
 */
#include "app/overview/page/OverviewPageModel.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPointF>
#include <QPointer>
#include <QThreadPool>

#include <nlohmann/json.hpp>

#include <cmath>
#include <type_traits>
#include <variant>

#include "app/overview/page/FileRevealer.h"
#include "app/overview/rules/CardVisuals.h"
#include "app/overview/rules/HeroCard.h"
#include "app/overview/rules/OverviewPlaceholders.h"
#include "app/overview/rules/ProcessTableRules.h"
#include "app/overview/rules/Sparkline.h"
#include "app/overview/rules/StatusCards.h"
#include "core/system-status/ProcessControl.h"
#include "core/worker-client/SystemReportParser.h"

namespace sorvi::overview {
namespace {

using status::SystemReport;

// The length is passed explicitly, so the text is not cut at an embedded null character.
QString pageText(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The view receives a colour's name and picks the actual colour itself. A new ThemeColor needs a
// case here, and tintRole's upper bound has to be checked with it.
QString roleOf(ThemeColor color) {
    switch (color) {
        case ThemeColor::Accent: return QStringLiteral("accent");
        case ThemeColor::Ink: return QStringLiteral("ink");
        case ThemeColor::Muted: return QStringLiteral("muted");
        case ThemeColor::Quiet: return QStringLiteral("quiet");
        case ThemeColor::Line: return QStringLiteral("line");
        case ThemeColor::Success: return QStringLiteral("success");
        case ThemeColor::Amber: return QStringLiteral("amber");
        case ThemeColor::Danger: return QStringLiteral("danger");
        case ThemeColor::Info: return QStringLiteral("info");
    }
    // Reached only by a value that none of the cases names, such as an integer cast to ThemeColor
    // from outside its range.
    return QStringLiteral("ink");
}

// A missing text becomes an invalid variant, which the view can tell apart from a text that is
// present but empty.
QVariant optionalText(const std::optional<std::string>& text) { return text ? QVariant(pageText(*text)) : QVariant(); }

// A NaN or infinite value becomes 0 instead of being dropped, so the list keeps its length and
// each later value its position: 3, NaN, 5 gives 3, 0, 5.
QVariantList numberList(const std::vector<double>& values) {
    QVariantList list;
    list.reserve(static_cast<qsizetype>(values.size()));
    for (double value : values) list.append(std::isfinite(value) ? value : 0.0);
    return list;
}

// A line with an optional share bar: the texts, the share's fraction and the row colour.
QVariantMap metricRow(const MetricBarRow& row, Language language) {
    // `hasPercent` and the percent text are based on this checked value, while the bar's fraction
    // and colour are worked out by the row itself. The id joins label and value, so a row labelled
    // "Load" with value "1.20" gets "Load-1.20" and a different id once its value changes.
    const auto percent = finiteValue(row.percent);
    return {
        {QStringLiteral("id"), pageText(row.label + "-" + row.value)},
        {QStringLiteral("label"), pageText(row.label)},
        {QStringLiteral("value"), pageText(row.value)},
        {QStringLiteral("showsValue"), row.showsValue()},
        {QStringLiteral("hasPercent"), percent.has_value()},
        {QStringLiteral("percentText"), pageText(percentText(percent, language))},
        {QStringLiteral("fraction"), row.fraction()},
        {QStringLiteral("color"), roleOf(row.rowColor())},
    };
}

QVariantMap cpuBody(const CPUVisualBody& body, Language language) {
    QVariantList cores;
    for (std::size_t i = 0; i < body.cores.size(); ++i) {
        // Replaced once, up front, so that the bar height, the colour and the text of a core
        // agree: a core reading NaN is shown as 0 in all three.
        const double value = std::isfinite(body.cores[i]) ? body.cores[i] : 0.0;
        cores.append(QVariantMap{
            {QStringLiteral("caption"), pageText(CardVisuals::coreCaption(static_cast<int>(i)))},
            {QStringLiteral("level"), CardVisuals::coreLevelHeight(value)},
            {QStringLiteral("color"), roleOf(usageTint(value))},
            {QStringLiteral("text"), pageText(percentText(value, language))},
        });
    }
    // `estimatedNote` is an empty string, not a missing value, when the core figures were not
    // estimated.
    return {
        {QStringLiteral("fraction"), shareFraction(body.usage)},
        {QStringLiteral("color"), roleOf(CardVisuals::cpuColor(body))},
        {QStringLiteral("ringText"), pageText(CardVisuals::cpuRingText(body, language))},
        {QStringLiteral("totalCaption"), pageText(cardCaption(CardCaption::CpuTotal, language))},
        {QStringLiteral("loadCaption"), pageText(cardCaption(CardCaption::CpuLoad, language))},
        {QStringLiteral("loadText"), pageText(body.loadText)},
        {QStringLiteral("cores"), cores},
        {QStringLiteral("columns"), body.columns},
        {QStringLiteral("estimatedNote"), body.coresEstimated ? pageText(CardVisuals::coresEstimatedNote(language)) : QString()},
    };
}

QVariantMap memoryBody(const MemoryVisualBody& body, Language language) {
    QVariantList lines;
    for (const auto& line : CardVisuals::memoryLines(body, language)) {
        lines.append(QVariantMap{
            {QStringLiteral("swatch"), roleOf(line.swatch)},
            {QStringLiteral("swatchOpacity"), line.swatchOpacity},
            {QStringLiteral("label"), pageText(line.label)},
            {QStringLiteral("value"), pageText(line.value)},
        });
    }
    // Swap stays an empty variant when there is no usable figure, so the view can tell "no swap
    // reading" from 0 percent. swapMarker makes the same distinction when it is given the value
    // back.
    const auto swap = finiteValue(body.swapPercent);
    // The bare `usedPercent` number is forced to 0 when it is not finite, because the view
    // calculates with it. The text, fraction and colour helpers get the unaltered figure and deal
    // with such a value themselves.
    return {
        {QStringLiteral("usedCaption"), pageText(cardCaption(CardCaption::MemoryUsed, language))},
        {QStringLiteral("usedText"), pageText(percentText(body.usedPercent, language))},
        {QStringLiteral("usedPercent"), std::isfinite(body.usedPercent) ? body.usedPercent : 0.0},
        {QStringLiteral("swapPercent"), swap ? QVariant(*swap) : QVariant()},
        {QStringLiteral("fraction"), shareFraction(body.usedPercent)},
        {QStringLiteral("color"), roleOf(usageTint(body.usedPercent))},
        {QStringLiteral("lines"), lines},
    };
}

QVariantMap gpuBody(const GPUVisualBody& body, Language language) {
    QVariantList rows;
    for (const auto& row : CardVisuals::gpuRows(body, language)) rows.append(metricRow(row, language));
    // An empty note is treated like a missing one, so the view needs a single test to decide
    // whether to show it.
    return {
        {QStringLiteral("metaLine"), optionalText(CardVisuals::gpuMetaLine(body, language))},
        {QStringLiteral("rows"), rows},
        {QStringLiteral("note"), body.note && !body.note->empty() ? QVariant(pageText(*body.note)) : QVariant()},
    };
}

QVariantMap diskBody(const DiskVisualBody& body, Language language) {
    QVariantList items;
    for (const auto& item : body.disks) {
        // Checked once per disk and reused for number, text and colour. A disk without a usable
        // percentage takes the Quiet colour rather than the tint that 0 percent would get.
        const auto percent = finiteValue(item.percent);
        items.append(QVariantMap{
            {QStringLiteral("id"), pageText(item.id)},
            {QStringLiteral("title"), pageText(item.volumeName.value_or(item.label))},
            {QStringLiteral("isExternal"), item.isExternal},
            {QStringLiteral("percent"), percent ? QVariant(*percent) : QVariant()},
            {QStringLiteral("percentText"), pageText(percentText(percent, language))},
            {QStringLiteral("color"), roleOf(percent ? usageTint(*percent) : ThemeColor::Quiet)},
            {QStringLiteral("detail"), optionalText(item.detail)},
            {QStringLiteral("deviceText"), item.deviceText && !item.deviceText->empty() ? QVariant(pageText(*item.deviceText)) : QVariant()},
            {QStringLiteral("usedText"), pageText(item.usedText)},
            {QStringLiteral("totalText"), optionalText(item.totalText)},
            {QStringLiteral("freeText"), pageText(item.freeText)},
        });
    }
    // One hint for the whole card decides both the text and its colour. Danger is used for
    // Critical alone; whatever else the hint may be, the colour is Amber.
    const auto hint = CardVisuals::diskHint(body);
    return {
        {QStringLiteral("items"), items},
        {QStringLiteral("hintText"), pageText(CardVisuals::diskHintText(hint, language))},
        {QStringLiteral("hintColor"), roleOf(hint == CardVisuals::DiskHint::Critical ? ThemeColor::Danger : ThemeColor::Amber)},
        {QStringLiteral("showsThroughput"), CardVisuals::showsThroughput(body)},
        {QStringLiteral("readCaption"), pageText(cardCaption(CardCaption::DiskRead, language))},
        {QStringLiteral("writeCaption"), pageText(cardCaption(CardCaption::DiskWrite, language))},
        {QStringLiteral("readText"), pageText(StatusCards::formatDiskRate(finiteValue(body.readRate)))},
        {QStringLiteral("writeText"), pageText(StatusCards::formatDiskRate(finiteValue(body.writeRate)))},
        {QStringLiteral("usedCaption"), pageText(cardCaption(CardCaption::DiskUsed, language))},
        {QStringLiteral("totalCaption"), pageText(cardCaption(CardCaption::DiskTotal, language))},
        {QStringLiteral("freeCaption"), pageText(cardCaption(CardCaption::DiskFree, language))},
        {QStringLiteral("externalBadge"), pageText(cardCaption(CardCaption::DiskExternal, language))},
    };
}

QVariantMap chipValue(const PowerVisualBody::Chip& chip) {
    return {{QStringLiteral("icon"), pageText(chip.icon)}, {QStringLiteral("text"), pageText(chip.text)},
            {QStringLiteral("tint"), roleOf(chip.tint)}};
}

// The flow chips and the battery chips are independent: `flow` stays an empty list when the body
// has no power flow, while `chipRows` is filled either way.
QVariantMap powerBody(const PowerVisualBody& body, Language language) {
    QVariantList flow;
    if (CardVisuals::hasFlow(body)) {
        for (const auto& chip : CardVisuals::flowChips(body, language)) {
            flow.append(QVariantMap{{QStringLiteral("icon"), pageText(chip.icon)},
                                    {QStringLiteral("label"), pageText(chip.label)},
                                    {QStringLiteral("wattText"), pageText(chip.wattText())},
                                    {QStringLiteral("tint"), roleOf(chip.tint)}});
        }
    }
    QVariantList chipRows;
    for (const auto& row : CardVisuals::chipRows(body.chips)) {
        QVariantList chips;
        for (const auto& chip : row) chips.append(chipValue(chip));
        // The inner list must be wrapped in a QVariant. QList also has an append that takes
        // another list and adds its elements one by one, which would lose the row grouping: rows
        // [a, b] and [c] would arrive as [a, b, c].
        chipRows.append(QVariant(chips));
    }
    const auto percent = finiteValue(body.percent);
    return {
        {QStringLiteral("percent"), percent ? QVariant(*percent) : QVariant()},
        {QStringLiteral("percentText"), pageText(CardVisuals::batteryPercentText(percent))},
        {QStringLiteral("tint"), roleOf(CardVisuals::batteryTint(percent))},
        {QStringLiteral("isCharging"), body.isCharging},
        {QStringLiteral("statusText"), pageText(body.statusText)},
        {QStringLiteral("flow"), flow},
        {QStringLiteral("chipRows"), chipRows},
    };
}

// Both lines share one peak, taken from the two histories and the two current rates, so download
// and upload are drawn to the same scale. Separate peaks would make a small upload look as tall as
// a large download. The view passes the peak back into sparkline().
QVariantMap networkBody(const NetworkVisualBody& body, Language language) {
    return {
        {QStringLiteral("downCaption"), pageText(cardCaption(CardCaption::NetworkDown, language))},
        {QStringLiteral("upCaption"), pageText(cardCaption(CardCaption::NetworkUp, language))},
        {QStringLiteral("downText"), pageText(StatusCards::formatRate(body.downRate))},
        {QStringLiteral("upText"), pageText(StatusCards::formatRate(body.upRate))},
        {QStringLiteral("rx"), numberList(Sparkline::visibleValues(body.rxHistory))},
        {QStringLiteral("tx"), numberList(Sparkline::visibleValues(body.txHistory))},
        {QStringLiteral("peak"), Sparkline::sharedPeak(body.rxHistory, body.txHistory, body.downRate, body.upRate)},
    };
}

QVariantMap processBody(const ProcessVisualBody& body, Language language) {
    QVariantList rows;
    for (const auto& row : body.rows) {
        // A process without a usable percentage keeps its row, with `hasPercent` false and the
        // Muted colour in place of a usage tint.
        const auto percent = finiteValue(row.percent);
        rows.append(QVariantMap{
            {QStringLiteral("id"), pageText(row.id())},
            {QStringLiteral("name"), pageText(row.label)},
            {QStringLiteral("hasPercent"), percent.has_value()},
            {QStringLiteral("percentText"), pageText(percentText(percent, language))},
            {QStringLiteral("fraction"), shareFraction(percent)},
            {QStringLiteral("color"), roleOf(percent ? usageTint(*percent) : ThemeColor::Muted)},
        });
    }
    return {{QStringLiteral("rows"), rows}};
}

// Visitor for a card's custom body: `language` is set beforehand, and the overload chosen by
// std::visit fills in `kind` and `body`. Each alternative of the variant needs an overload, or the
// visit does not compile. `kind` tells the view which keys to expect in `body`; for "none" the map
// stays empty.
struct BodyValue {
    Language language;
    QString kind;
    QVariantMap body;
    void operator()(const std::monostate&) { kind = QStringLiteral("none"); }
    void operator()(const CPUVisualBody& b) { kind = QStringLiteral("cpu"), body = cpuBody(b, language); }
    void operator()(const MemoryVisualBody& b) { kind = QStringLiteral("memory"), body = memoryBody(b, language); }
    void operator()(const GPUVisualBody& b) { kind = QStringLiteral("gpu"), body = gpuBody(b, language); }
    void operator()(const DiskVisualBody& b) { kind = QStringLiteral("disk"), body = diskBody(b, language); }
    void operator()(const PowerVisualBody& b) { kind = QStringLiteral("power"), body = powerBody(b, language); }
    void operator()(const NetworkVisualBody& b) { kind = QStringLiteral("network"), body = networkBody(b, language); }
    void operator()(const ProcessVisualBody& b) { kind = QStringLiteral("processes"), body = processBody(b, language); }
};

QVariantMap cardValue(const StatusCardData& card, Language language) {
    QVariantList rows;
    for (const auto& row : card.rows) {
        MetricBarRow line{row.label, row.value, row.percent, row.colorOverride, false};
        rows.append(metricRow(line, language));
    }
    // The visitor is a named object passed by reference, so the results written during the visit
    // can be read from it afterwards.
    BodyValue body{language, {}, {}};
    std::visit(body, card.customBody);
    return {
        {QStringLiteral("title"), pageText(card.title)},
        {QStringLiteral("systemImage"), pageText(card.systemImage)},
        {QStringLiteral("rows"), rows},
        {QStringLiteral("kind"), body.kind},
        {QStringLiteral("body"), body.body},
    };
}

// `score` is an empty variant when there is no score, while `scoreText` and `ringValue` are still
// supplied by the hero card, so the view can draw the card without handling that case. The cast to
// qlonglong selects one particular QVariant constructor, whatever integer type the score has.
QVariantMap heroValue(const HeroCard& hero, Language language) {
    return {
        {QStringLiteral("title"), pageText(cardCaption(CardCaption::HeroTitle, language))},
        {QStringLiteral("caption"), pageText(cardCaption(CardCaption::HeroScore, language))},
        {QStringLiteral("score"), hero.score ? QVariant(static_cast<qlonglong>(*hero.score)) : QVariant()},
        {QStringLiteral("scoreText"), pageText(hero.scoreText(language))},
        {QStringLiteral("scorePointSize"), hero.scoreTextPointSize()},
        {QStringLiteral("ringValue"), hero.ringValue()},
        {QStringLiteral("color"), roleOf(hero.scoreColor())},
        {QStringLiteral("statusLabel"), pageText(hero.statusLabel(language))},
        {QStringLiteral("statusMessage"), pageText(hero.statusMessage(language))},
        {QStringLiteral("uptimeText"), pageText(hero.uptimeChipText(language))},
        {QStringLiteral("availableDiskText"), optionalText(hero.availableDiskText)},
        {QStringLiteral("isLive"), hero.isLive},
        {QStringLiteral("liveText"), pageText(HeroCard::liveChipText(language))},
        {QStringLiteral("hostSummary"), pageText(hero.hostSummary)},
    };
}

QVariantList pointList(const std::vector<ChartPoint>& points) {
    QVariantList list;
    list.reserve(static_cast<qsizetype>(points.size()));
    for (const auto& point : points) list.append(QPointF(point.x, point.y));
    return list;
}

// Reads a number handed in by the view. Undefined, null and text that does not parse all give
// nullopt, whereas 0 is kept as a real figure: "42" gives 42, "abc" gives nullopt.
std::optional<double> optionalNumber(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return std::nullopt;
    bool ok = false;
    const double number = value.toDouble(&ok);
    return ok ? std::optional<double>(number) : std::nullopt;
}

}  // namespace

// The table is created without a QObject parent because the unique pointer owns it; giving it a
// parent as well would add a second owner. `control` must outlive this model, since the table goes
// on using it. Both pointers may be null: terminate then reports a failure, unless a terminator
// callback takes the request, and reveal does nothing.
OverviewPageModel::OverviewPageModel(status::ProcessControl* control, FileRevealer* revealer, QObject* parent)
    : QObject(parent), m_control(control), m_revealer(revealer), m_processes(std::make_unique<ProcessListModel>(control)) {
    m_processes->setLanguage(Language::English);
}

OverviewPageModel::~OverviewPageModel() = default;

// The table and the cards are switched before languageChanged goes out, so a listener that reads
// them finds the new language. An open force-quit confirmation has its message in the old language
// on screen, hence the extra signal to make the view read it again.
void OverviewPageModel::setEnglish(bool english) {
    if (english == m_english) return;
    m_english = english;
    m_processes->setLanguage(english ? Language::English : Language::Chinese);
    rebuild();
    Q_EMIT languageChanged();
    if (m_forceQuitTarget) Q_EMIT forceQuitChanged();
}

// Passing nullopt removes the cards and the hero. The table is refreshed before the rebuild
// because it may take its rows from the report, and reportChanged should find both up to date.
void OverviewPageModel::setReport(std::optional<SystemReport> report) {
    m_report = std::move(report);
    refreshProcessTable();
    rebuild();
}

// Processes and start times are replaced together because they describe one listing. A start time
// from another listing could belong to an earlier process with the same pid.
void OverviewPageModel::setProcessUsage(std::vector<SystemReport::ProcessInfo> processes,
                                        std::map<std::int64_t, std::uint64_t> startTicks) {
    m_processUsage = std::move(processes);
    m_startTicks = std::move(startTicks);
    refreshProcessTable();
    rebuild();
}

// Replaces report and listing in one step, with a single table refresh and a single reportChanged.
// Calling setReport and then setProcessUsage would do the work twice and briefly show the new
// report beside the old listing.
void OverviewPageModel::publish(std::optional<SystemReport> report, std::vector<SystemReport::ProcessInfo> processes,
                                std::map<std::int64_t, std::uint64_t> startTicks) {
    m_report = std::move(report);
    m_processUsage = std::move(processes);
    m_startTicks = std::move(startTicks);
    refreshProcessTable();
    rebuild();
}

void OverviewPageModel::refreshProcessTable() {
    // This must stay a reference: the address comparison below tells whether the listing or the
    // report's own list was chosen. With a copy the addresses would never match, and the start
    // times would be withheld from the listing's rows too, leaving none of them terminable.
    const auto& source = ProcessTableRules::source(m_processUsage, m_report ? &*m_report : nullptr);
    // The report's own list carries no start times, so its rows stay unterminable.
    m_processes->update(source, &source == &m_processUsage ? m_startTicks : std::map<std::int64_t, std::uint64_t>{});
}

// Renders everything anew from the report, the process listing, the live flag and the language; a
// change to one of these needs another call. Without a report both results stay empty, and the
// signal is still sent so that the view drops what it was showing.
void OverviewPageModel::rebuild() {
    const Language language = m_english ? Language::English : Language::Chinese;
    m_cards.clear();
    m_hero.clear();
    if (m_report) {
        for (const auto& card : StatusCards::allCards(*m_report, m_processUsage, language)) m_cards.append(cardValue(card, language));
        m_hero = heroValue(HeroCard::from(*m_report, m_live, language), language);
    }
    Q_EMIT reportChanged();
}

// Returns an empty string on success and an error text otherwise. Everything is read and decoded
// before the first member changes, so a file that fails to load leaves the page as it was.
QString OverviewPageModel::loadFixture(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("cannot read ") + path;
    const QByteArray bytes = file.readAll();
    // With exceptions turned off, malformed input gives a discarded value, which is not an object
    // either. Broken JSON and, say, a top-level array therefore end in the same message.
    const auto document = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (!document.is_object()) return QStringLiteral("not a JSON object: ") + path;
    std::optional<SystemReport> report;
    // A missing or null "report" is not an error: `report` stays empty and the page is shown
    // without one.
    if (const auto found = document.find("report"); found != document.end() && !found->is_null()) {
        auto decoded = workerclient::SystemReportParser::decodeStatus(*found);
        if (!decoded.ok()) return pageText("report: " + decoded.error().describe());
        report = std::move(*decoded);
    }
    std::vector<SystemReport::ProcessInfo> usage;
    if (const auto found = document.find("process_usage"); found != document.end()) {
        // The listing has the report's process shape; read it with the report's own reader.
        auto decoded = workerclient::SystemReportParser::decodeStatus(nlohmann::json{{"top_processes", *found}});
        if (!decoded.ok()) return pageText("process_usage: " + decoded.error().describe());
        usage = std::move(decoded->topProcesses);
    }
    // A missing key or one of another type counts as an empty text here and as false in `flag`
    // below, so these fields are optional in a fixture.
    const auto text = [&document](const char* key) {
        const auto found = document.find(key);
        return found != document.end() && found->is_string() ? pageText(found->get<std::string>()) : QString();
    };
    const auto flag = [&document](const char* key) {
        const auto found = document.find(key);
        return found != document.end() && found->is_boolean() && found->get<bool>();
    };
    // Set directly instead of through setProcessUsage, so the table is refreshed once, by
    // setReport below, with report and listing both in place. Clearing the start times keeps those
    // of an earlier listing from being matched to the fixture's pids; its rows are thus not
    // terminable.
    m_processUsage = std::move(usage);
    m_startTicks.clear();
    setRefreshingStatus(flag("is_refreshing"));
    // Assigned directly because setLiveStatusActive would rebuild the cards from the report that
    // is about to be replaced. The rebuild in setReport picks up the new flag.
    m_live = flag("is_live");
    setLowSpaceBannerDetail(text("low_space_banner_detail"));
    setReport(std::move(report));
    // Announces the live flag, which was changed above without a signal. It is sent even when no
    // flag differs from before.
    Q_EMIT flagsChanged();
    return {};
}

// Builds the placeholder cards on each call from fixed rules and the current language; no report
// is involved. The view has to ask again after languageChanged.
QVariantList OverviewPageModel::skeletonCards() const {
    const Language language = m_english ? Language::English : Language::Chinese;
    QVariantList cards;
    for (const auto kind : SkeletonCards::allCases()) {
        QVariantList lines;
        for (const auto& line : SkeletonCards::lines(kind)) {
            lines.append(QVariantMap{{QStringLiteral("labelWidth"), line.labelWidth},
                                     {QStringLiteral("valueWidth"), line.valueWidth},
                                     {QStringLiteral("showBar"), line.showBar}});
        }
        cards.append(QVariantMap{
            {QStringLiteral("id"), pageText(std::string(SkeletonCards::rawValue(kind)))},
            {QStringLiteral("title"), pageText(SkeletonCards::title(kind, language))},
            {QStringLiteral("systemImage"), pageText(SkeletonCards::systemImage(kind))},
            {QStringLiteral("lines"), lines},
        });
    }
    return cards;
}

// The page's fixed wording, put together on each call in the current language and not stored. The
// two skeleton footers are both included, so the view can switch between checking and waiting
// without another call.
QVariantMap OverviewPageModel::texts() const {
    const Language l = m_english ? Language::English : Language::Chinese;
    QVariantList shortcuts;
    for (const auto& shortcut : overviewShortcuts()) {
        shortcuts.append(QVariantMap{{QStringLiteral("pluginId"), pageText(shortcut.pluginId)},
                                     {QStringLiteral("systemImage"), pageText(shortcut.systemImage)},
                                     {QStringLiteral("title"), pageText(shortcut.title(l))}});
    }
    return {
        {QStringLiteral("pageTitle"), pageText(OverviewTexts::pageTitle(l))},
        {QStringLiteral("pageSubtitle"), pageText(OverviewTexts::pageSubtitle(l))},
        {QStringLiteral("lowSpaceTitle"), pageText(OverviewTexts::lowSpaceTitle(l))},
        {QStringLiteral("shortcuts"), shortcuts},
        {QStringLiteral("processSectionTitle"), pageText(OverviewTexts::processSectionTitle(l))},
        {QStringLiteral("processSectionSubtitle"), pageText(OverviewTexts::processSectionSubtitle(l))},
        {QStringLiteral("skeletonCheckingText"), pageText(SkeletonCards::footerText(true, l))},
        {QStringLiteral("skeletonWaitingText"), pageText(SkeletonCards::footerText(false, l))},
        {QStringLiteral("emptyTitle"), pageText(ProcessTableRules::emptyTitle(l))},
        {QStringLiteral("emptySubtitle"), pageText(ProcessTableRules::emptySubtitle(l))},
        {QStringLiteral("searchPlaceholder"), pageText(ProcessTableRules::searchPlaceholder(l))},
        {QStringLiteral("noMatchTitle"), pageText(ProcessTableRules::noMatchTitle(l))},
        {QStringLiteral("noMatchSubtitle"), pageText(ProcessTableRules::noMatchSubtitle(l))},
        {QStringLiteral("confirmationTitle"), pageText(ProcessTableRules::confirmationTitle(l))},
        {QStringLiteral("confirmButton"), pageText(ProcessTableRules::confirmButtonTitle(l))},
        {QStringLiteral("cancelButton"), pageText(ProcessTableRules::cancelButtonTitle(l))},
        {QStringLiteral("quit"), pageText(ProcessTableRules::quitTitle(l))},
        {QStringLiteral("forceQuitMenu"), pageText(ProcessTableRules::forceQuitMenuTitle(l))},
        {QStringLiteral("reveal"), pageText(ProcessTableRules::revealTitle(l))},
    };
}

void OverviewPageModel::setLowSpaceBannerDetail(const QString& detail) {
    if (detail == m_lowSpaceBannerDetail) return;
    m_lowSpaceBannerDetail = detail;
    Q_EMIT lowSpaceBannerDetailChanged();
}

// An unchanged value returns early, so repeated calls during a refresh cause no needless updates
// in the view.
void OverviewPageModel::setRefreshingStatus(bool refreshing) {
    if (refreshing == m_refreshing) return;
    m_refreshing = refreshing;
    Q_EMIT flagsChanged();
}

// flagsChanged goes out before the rebuild, so until reportChanged follows a listener sees the new
// flag next to the old hero. Without a report there is no hero to update.
void OverviewPageModel::setLiveStatusActive(bool live) {
    if (live == m_live) return;
    m_live = live;
    Q_EMIT flagsChanged();
    if (m_report) rebuild();  // the hero card's live chip
}

// Pairs a row's process with the start time it was listed with, which terminate needs together.
// Rows outside the table give nullopt: with three rows, 0 to 2 are accepted, while -1 and 3 are
// not.
std::optional<OverviewPageModel::Target> OverviewPageModel::targetAt(int row) const {
    if (row < 0 || row >= m_processes->rowCount()) return std::nullopt;
    return Target{m_processes->process(row), m_processes->startTicks(row)};
}

// Composed on demand from the pending target, so it follows a language switch; empty when no
// confirmation is pending.
QString OverviewPageModel::forceQuitMessage() const {
    if (!m_forceQuitTarget) return {};
    return pageText(ProcessTableRules::confirmationMessage(m_forceQuitTarget->info, m_english ? Language::English : Language::Chinese));
}

// Quits without asking for confirmation. A row that cannot be terminated is ignored without a
// processActionFailed signal.
void OverviewPageModel::quit(int row) {
    if (!m_processes->canTerminate(row)) return;
    if (auto target = targetAt(row)) terminate(*target, false);
}

// First half of the force quit: it records the target and sends no signal to the process.
// confirmForceQuit or cancelForceQuit ends the pending state, and a second request before that
// replaces the first target.
void OverviewPageModel::requestForceQuit(int row) {
    if (!m_processes->canTerminate(row)) return;
    // The target is the process itself, not the row: rows move with every refresh while the
    // dialog is open.
    m_forceQuitTarget = targetAt(row);
    Q_EMIT forceQuitChanged();
}

void OverviewPageModel::confirmForceQuit() {
    if (!m_forceQuitTarget) return;
    // The target is taken out and the pending state cleared before anything is signalled. A
    // listener reacting to forceQuitChanged thus sees no pending confirmation, and a second
    // confirm, as from a double click, finds nothing to do. Terminating comes last, so a failure
    // is reported after the confirmation has closed.
    const Target target = std::move(*m_forceQuitTarget);
    m_forceQuitTarget.reset();
    Q_EMIT forceQuitChanged();
    terminate(target, true);
}

void OverviewPageModel::cancelForceQuit() {
    if (!m_forceQuitTarget) return;
    m_forceQuitTarget.reset();
    Q_EMIT forceQuitChanged();
}

// Shared last step of quit and force quit, with two routes: the terminator callback if one is set,
// otherwise the process control. Both require a pid and a known start time; a target lacking
// either one is answered with NoSuchProcess.
void OverviewPageModel::terminate(const Target& target, bool force) {
    using Kind = status::ProcessControlFailure::Kind;
    const Language language = m_english ? Language::English : Language::Chinese;
    // The callback takes over the whole request. Nothing it returns is read here, so this route
    // does not emit processActionFailed.
    if (m_terminator && target.info.pid && target.startTicks) {
        m_terminator(*target.info.pid, force);
        return;
    }
    std::optional<status::ProcessControlFailure> failure;
    if (m_control == nullptr || !target.info.pid || !target.startTicks) {
        // Without the start time it was listed with, the pid alone may name another process.
        failure = status::ProcessControlFailure{Kind::NoSuchProcess};
    } else {
        // The start time goes along so that the control can recognise a reused pid: if pid 812 was
        // listed with start 5000 and now belongs to a process started at 9000, the request is
        // refused and comes back as a failure.
        failure = m_control->terminate(*target.info.pid, force, target.startTicks);
    }
    if (failure) Q_EMIT processActionFailed(pageText(failure->errorDescription().in(language)));
}

// Runs in three stages: the row is checked on the calling thread, the file is looked up on a pool
// thread so that a slow disk does not hold up the page, and the reveal itself runs on the
// application's thread.
void OverviewPageModel::reveal(int row) {
    if (row < 0 || row >= m_processes->rowCount() || m_revealer == nullptr) return;
    const auto& info = m_processes->process(row);
    if (!ProcessTableRules::canReveal(info)) return;
    // The check is copied into the worker, so the pool thread does not have to touch the model.
    // The default accepts an existing regular file or a link to one, but not a folder.
    FileCheck check = m_fileCheck ? m_fileCheck : [](const std::string& path) {
        return QFileInfo(QString::fromStdString(path)).isFile();
    };
    // The model can be destroyed while the worker is still running; this pointer then turns null.
    // The worker merely passes it on, and it is tested in the last stage, on the application's
    // thread.
    QPointer<OverviewPageModel> self(this);
    // The path is captured as a copy because `info` refers to a record inside the table, which the
    // next refresh may replace. Dereferencing `command` relies on canReveal having turned down
    // records without one.
    QThreadPool::globalInstance()->start([self, check = std::move(check), path = *info.command] {
        // A path that fails the check ends the request silently; the page gets no message.
        if (!check(path)) return;
        // The call is queued to the application object's thread, since the worker runs on a
        // different one. The application serves as the context instead of the model, because the
        // model may already be gone at this point.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [self, path] {
            // The desktop revealer always hands the request on; its fallback opens the folder itself.
            if (self && self->m_revealer != nullptr) (void)self->m_revealer->reveal(path);
        });
    });
}

QString OverviewPageModel::processKey(int row) const { return m_processes->rowKey(row); }

// The key is resolved at the moment of the action, so the right process is found even if the rows
// moved since the press. If it has ended or is hidden by the search, the lookup gives -1 and
// nothing happens.
void OverviewPageModel::quitProcess(const QString& key) {
    if (const int row = m_processes->rowWithKey(key); row >= 0) quit(row);
}

// After the lookup, requestForceQuit checks again whether the row can be terminated, so holding a
// valid key is not enough to open the confirmation.
void OverviewPageModel::requestForceQuitOf(const QString& key) {
    if (const int row = m_processes->rowWithKey(key); row >= 0) requestForceQuit(row);
}

void OverviewPageModel::revealProcess(const QString& key) {
    if (const int row = m_processes->rowWithKey(key); row >= 0) reveal(row);
}

void OverviewPageModel::openFeature(const QString& pluginId) { Q_EMIT featureRequested(pluginId); }

// Merely passes on the wish for live updates; the live flag stays as it is until
// setLiveStatusActive is called.
void OverviewPageModel::setPageVisible(bool visible) { Q_EMIT liveStatusWanted(visible); }

// Values that are not numbers count as 0. The area is derived from the same points as the line, so
// the fill and the line above it meet. `flat` is true when no points came back, which tells the
// view that there is no curve to draw. For the two network lines, `peak` should be the card's
// shared peak.
QVariantMap OverviewPageModel::sparkline(const QVariantList& values, double width, double height, double peak) const {
    std::vector<double> numbers;
    numbers.reserve(static_cast<std::size_t>(values.size()));
    for (const auto& value : values) numbers.push_back(value.toDouble());
    const auto points = Sparkline::points(Sparkline::visibleValues(numbers), width, height, peak);
    return {
        {QStringLiteral("points"), pointList(points)},
        {QStringLiteral("area"), pointList(Sparkline::area(points, width, height))},
        {QStringLiteral("flat"), points.empty()},
    };
}

// Fills a temporary body with just the two figures the marker calculation is given here. The
// result is an invalid variant when there is no marker to draw, for instance to be treated as
// hidden by the view.
QVariant OverviewPageModel::swapMarker(double usedPercent, const QVariant& swapPercent, double width) const {
    MemoryVisualBody body;
    body.usedPercent = usedPercent;
    body.swapPercent = optionalNumber(swapPercent);
    const auto span = CardVisuals::swapMarker(body, width);
    if (!span) return {};
    return QVariantMap{{QStringLiteral("start"), span->start}, {QStringLiteral("width"), span->width}};
}

// A null percent is passed on as "no figure" rather than as 0, leaving the width for that case to
// the card rules; batteryChargeWidth does the same.
double OverviewPageModel::diskFillWidth(const QVariant& percent, double width) const {
    return CardVisuals::diskFillWidth(optionalNumber(percent), width);
}

double OverviewPageModel::batteryChargeWidth(const QVariant& percent, double glyphWidth) const {
    return CardVisuals::batteryChargeWidth(optionalNumber(percent), glyphWidth);
}

int OverviewPageModel::gridColumns(double width) const { return OverviewTexts::gridColumns(width); }

// Checks the number before casting it to the enum. The bound relies on Info being the last
// ThemeColor: a colour added after it would come out as "muted" until the bound is moved. Negative
// numbers also give "muted".
QString OverviewPageModel::tintRole(int tint) const {
    if (tint < 0 || tint > static_cast<int>(ThemeColor::Info)) return QStringLiteral("muted");
    return roleOf(static_cast<ThemeColor>(tint));
}

}  // namespace sorvi::overview
