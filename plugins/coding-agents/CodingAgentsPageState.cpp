/*
 * Keeps the page's state between the model and the view, and turns the person's actions into
 * changes of it. Setters change one field of m_inputs and call recompute, which derives figures,
 * texts, tiles and agents, and the rows when asked, before it emits its signals. A new report,
 * retention period or cleanup method changes the per-entry figures as well, so those go through
 * recomputeAll, which renews m_entries first. Signals of the model drive the same two paths.
 * Scans, cleans and cancelling are handed to the model and its context.
 */
#include "plugins/coding-agents/CodingAgentsPageState.h"

#include <QDir>

#include <chrono>

#include "core/scan-model/SizeText.h"
#include "plugin-kit/PluginServices.h"
#include "plugin-kit/PluginTasks.h"
#include "plugins/coding-agents/CodingAgentsPageTexts.h"
#include "plugins/coding-agents/CodingAgentsTexts.h"
#include "ui-kit/qml/ReceiptVariant.h"

namespace sorvi::codingagentsfeature {

namespace {

QString textOf(const std::string& text) { return QString::fromStdString(text); }
QString sizeText(std::int64_t bytes) { return textOf(scan::SizeText::bytes(bytes)); }

// Keeps the report's order, so comparing two lists notices a moved entry as well as a missing one.
// No report gives an empty list.
std::vector<std::string> idsOf(const CodingAgentReport* report) {
    std::vector<std::string> ids;
    if (report == nullptr) return ids;
    ids.reserve(report->entries().size());
    for (const CodingAgentEntry& entry : report->entries()) ids.push_back(entry.id());
    return ids;
}

}  // namespace

CodingAgentsPageState::CodingAgentsPageState(QObject* parent) : QObject(parent) {
    m_freedTimer.setSingleShot(true);
    m_freedTimer.setInterval(4000);
    // Zero is what makes freedText empty again, so the amount disappears when the timer ends.
    connect(&m_freedTimer, &QTimer::timeout, this, [this] {
        m_freedBytes = 0;
        Q_EMIT freedChanged();
    });
    // Runs without a model, so the texts and the three tiles, all at zero, exist before one is
    // set.
    recomputeAll();
}

CodingAgentsPageState::~CodingAgentsPageState() = default;

AppResolvedLanguage CodingAgentsPageState::language() const noexcept {
    return m_english ? AppResolvedLanguage::English : AppResolvedLanguage::Chinese;
}

// The pointer leads into the model's own optional and holds only until the model changes its
// report. Callers ask again instead of keeping it, and recompute renews the copy in m_inputs.
const CodingAgentReport* CodingAgentsPageState::report() const {
    if (!m_model || !m_model->report()) return nullptr;
    return &*m_model->report();
}

// Read from the deletion service at each call. This class connects to no signal for a change of
// it, so recompute and refreshMethod compare it with the method the figures were made for. Without
// a model it is Permanent.
scan::CleanupDestination CodingAgentsPageState::method() const {
    return m_model ? m_model->context().deletion().preferredDestination() : scan::CleanupDestination::Permanent;
}

bool CodingAgentsPageState::movesToTrash() const { return method() == scan::CleanupDestination::Trash; }

// The cast gives null for an object of another type, which then detaches the current model.
void CodingAgentsPageState::setModelObject(QObject* model) { setModel(qobject_cast<CodingAgentsModel*>(model)); }

void CodingAgentsPageState::setModel(CodingAgentsModel* model) {
    if (model == m_model) return;
    // Without this the former model's signals would go on recomputing a page that no longer shows
    // it.
    for (auto& connection : m_connections) disconnect(connection);
    m_model = model;
    if (m_model) {
        m_connections[0] = connect(m_model, &CodingAgentsModel::reportChanged, this, [this] { onReportChanged(); });
        m_connections[1] = connect(m_model, &CodingAgentsModel::retentionDaysChanged, this, [this] { recomputeAll(); });
        m_connections[2] =
            connect(m_model, &CodingAgentsModel::lastCleanDateChanged, this, [this] { onLastCleanDateChanged(); });
        m_connections[3] = connect(m_model, &CodingAgentsModel::receiptsChanged, this, [this] { Q_EMIT receiptsChanged(); });
    }
    // The page comes on screen: an empty selection takes the report's default.
    const CodingAgentReport* current = report();
    // Recorded here so that the next reportChanged is compared with the report now on the page and
    // not with that of the former model.
    m_reportDate = current != nullptr ? std::optional<Date>(current->generatedAt()) : std::nullopt;
    m_reportIDs = idsOf(current);
    // A selection that is not empty is kept as it is. Ids unknown to this report do no harm to the
    // figures, since pageFigures counts only entries of the report.
    if (m_inputs.selection.empty() && current != nullptr) m_inputs.selection = current->defaultSelection();
    Q_EMIT modelChanged();
    Q_EMIT receiptsChanged();
    recomputeAll();
}

// Tells a new scan from a pruned report by the report's date, so it relies on a clean leaving that
// date as it was. With an unchanged date and ids going from a, b, c to a, c, a selection of {b, c}
// becomes {c}, while bucket and filter stay.
void CodingAgentsPageState::onReportChanged() {
    const CodingAgentReport* current = report();
    const std::optional<Date> date =
        current != nullptr ? std::optional<Date>(current->generatedAt()) : std::nullopt;
    std::vector<std::string> ids = idsOf(current);
    if (date != m_reportDate) {
        // A new report (or none): its default selection, the first bucket, every agent.
        m_inputs.selection = current != nullptr ? current->defaultSelection() : std::set<std::string>{};
        m_inputs.bucket = CodingAgentBucket::Suggested;
        m_inputs.agentFilter.reset();
    } else if (ids != m_reportIDs) {
        // The same scan, pruned by a clean: entries that are gone leave the selection.
        m_inputs.selection = CodingAgentsPage::narrowed(m_inputs.selection, current);
    }
    m_reportDate = date;
    m_reportIDs = std::move(ids);
    // Runs even when date and ids are both unchanged, because sizes or members of the entries may
    // differ.
    recomputeAll();
}

// Reads the freed bytes while handling the signal for the date, so the model must hold the new
// amount before it emits lastCleanDateChanged. A clean that freed nothing shows no amount.
void CodingAgentsPageState::onLastCleanDateChanged() {
    recompute(false);  // the last-clean line
    if (!m_model || m_model->lastCleanedBytes() < 1) return;
    m_freedBytes = m_model->lastCleanedBytes();
    // One timer: a clean finishing while the amount still shows restarts it with the new amount.
    m_freedTimer.start();
    Q_EMIT freedChanged();
}

void CodingAgentsPageState::setFreedMilliseconds(int milliseconds) {
    if (milliseconds == m_freedTimer.interval()) return;
    m_freedTimer.setInterval(milliseconds);
    Q_EMIT freedChanged();
}

void CodingAgentsPageState::setEnglish(bool english) {
    if (english == m_english) return;
    m_english = english;
    // Titles, notes and chips in the rows are stored already translated, so a new language has to
    // rebuild them.
    recompute(true);
}

void CodingAgentsPageState::setBucket(CodingAgentBucket bucket) {
    if (bucket == m_inputs.bucket) return;
    m_inputs.bucket = bucket;
    recompute(true);
}

// Takes a position in kBuckets; with three buckets 0, 1 and 2 are accepted and any other index is
// ignored.
void CodingAgentsPageState::setBucketIndex(int index) {
    if (index < 0 || index >= static_cast<int>(kBuckets.size())) return;
    setBucket(kBuckets.at(static_cast<std::size_t>(index)));
}

// Rows carry no mark of being selected, so they need no rebuild here: recompute(false) renews
// figures and tiles and emits changed, but not rowsChanged. A selected flag added to the rows
// would make this wrong.
void CodingAgentsPageState::setSelection(std::set<std::string> selection) {
    if (selection == m_inputs.selection) return;
    m_inputs.selection = std::move(selection);
    recompute(false);
}

void CodingAgentsPageState::setAgentFilter(std::optional<std::string> agent) {
    if (agent == m_inputs.agentFilter) return;
    m_inputs.agentFilter = std::move(agent);
    recompute(true);
}

// Empty text stands for no filter, here and in the setter below, so an agent with an empty id
// could not be filtered for through text.
QString CodingAgentsPageState::agentFilterText() const {
    return m_inputs.agentFilter ? textOf(*m_inputs.agentFilter) : QString();
}

void CodingAgentsPageState::setAgentFilterText(const QString& agent) {
    setAgentFilter(agent.isEmpty() ? std::nullopt : std::optional<std::string>(agent.toStdString()));
}

// An id that cannot be chosen comes back as an unchanged set, and setSelection then stops without
// a signal.
void CodingAgentsPageState::toggle(const QString& id) {
    setSelection(CodingAgentsPage::toggled(m_inputs.selection, id.toStdString(), report(), m_entries));
}

// Adds or removes according to the action in the figures of the last recompute, which is also the
// one selectAllTitle names.
void CodingAgentsPageState::selectAllShown() {
    setSelection(CodingAgentsPage::applySelectAll(m_inputs.selection, m_figures));
}

void CodingAgentsPageState::clearSelection() {
    setSelection(CodingAgentsPage::cleared(m_inputs.selection, report(), m_entries));
}

// Looks in the raw selection, which may hold ids that cannot be chosen now; effectiveSelectionList
// gives those a clean would take.
bool CodingAgentsPageState::isSelected(const QString& id) const { return m_inputs.selection.contains(id.toStdString()); }

// Built from the effective selection, the same set cleanSelection passes on, so the message speaks
// of what would be cleaned and not of every selected id.
QString CodingAgentsPageState::confirmationMessage() const {
    return textOf(CodingAgentsPageTexts::confirmationMessage(report(), m_figures.effectiveSelection, m_entries,
                                                             movesToTrash(), language()));
}

// The method decides which members are refused, so a change of it can lock or free entries and
// alter the effective selection.
void CodingAgentsPageState::refreshMethod() {
    if (method() != m_inputs.method) recomputeAll();
}

void CodingAgentsPageState::cleanSelection() {
    // Must come before the test for an empty selection: under a changed method, entries chosen
    // earlier may have become locked, and the old figures would still list them.
    refreshMethod();
    if (!m_model || m_figures.effectiveSelection.empty()) return;
    // The runs' futures are dropped here and below: each run tells its outcome, failures with
    // their cause, on the page itself; the futures are for tests to wait on.
    (void)m_model->runClean(m_figures.effectiveSelection);
}

void CodingAgentsPageState::scan() {
    if (m_model) m_model->scan();
}

void CodingAgentsPageState::cancelTask() {
    if (m_model) m_model->context().tasks().cancel();
}

void CodingAgentsPageState::openPlugin(const QString& pluginId) {
    if (m_model && !pluginId.isEmpty()) {
        m_model->context().router().open(pluginkit::PluginID(pluginId.toStdString()), std::nullopt);
    }
}

// The result points into the current report and must not be kept past a change of it. Null means
// no report or an unknown id.
const CodingAgentEntry* CodingAgentsPageState::entryWithID(const QString& id) const {
    const CodingAgentReport* current = report();
    if (current == nullptr) return nullptr;
    const std::string wanted = id.toStdString();
    for (const CodingAgentEntry& entry : current->entries()) {
        if (entry.id() == wanted) return &entry;
    }
    return nullptr;
}

QString CodingAgentsPageState::revealPath(const QString& id) const {
    const CodingAgentEntry* entry = entryWithID(id);
    return entry != nullptr ? textOf(entry->revealPath()) : QString();
}

// False also for an unknown id, so it does not prove that an entry can be cleaned.
bool CodingAgentsPageState::isKept(const QString& id) const {
    const CodingAgentEntry* entry = entryWithID(id);
    return entry != nullptr && entry->handling().isKept();
}

// The ids come in the sorted order of std::set, not in the order the rows are shown.
QStringList CodingAgentsPageState::selectionList() const {
    QStringList out;
    for (const std::string& id : m_inputs.selection) out.push_back(textOf(id));
    return out;
}

QStringList CodingAgentsPageState::effectiveSelectionList() const {
    QStringList out;
    for (const std::string& id : m_figures.effectiveSelection) out.push_back(textOf(id));
    return out;
}

QStringList CodingAgentsPageState::timelineEntryIDs() const {
    QStringList out;
    const CodingAgentReport* current = report();
    if (current == nullptr) return out;
    // These are positions in the report the figures were made from. They fit the current report
    // because each reportChanged leads to a recompute.
    for (const std::size_t i : m_figures.timelineEntries) out.push_back(textOf(current->entries()[i].id()));
    return out;
}

QString CodingAgentsPageState::headlineCaption() const {
    const CodingAgentReport* current = report();
    return current != nullptr ? textOf(CodingAgentsPageTexts::headlineCaption(current->agents().size(), language()))
                              : QString();
}

QString CodingAgentsPageState::totalText() const { return sizeText(m_figures.totalBytes); }
QString CodingAgentsPageState::cleanableText() const { return sizeText(m_figures.cleanableBytes); }
QString CodingAgentsPageState::selectedText() const { return sizeText(m_figures.selectedBytes); }
QString CodingAgentsPageState::afterwardsText() const { return sizeText(m_figures.afterwardsBytes); }

QString CodingAgentsPageState::lastCleanSummary() const {
    if (!m_model) return {};
    const auto summary = CodingAgentsPageTexts::lastCleanSummary(m_model->lastCleanDate(), m_model->lastCleanedBytes(),
                                                                 std::chrono::system_clock::now(), language());
    return summary ? textOf(*summary) : QString();
}

QString CodingAgentsPageState::actionBarCount() const {
    return textOf(CodingAgentsPageTexts::actionBarCount(selectedCount(), language()));
}

QString CodingAgentsPageState::actionBarBytes() const {
    return textOf(CodingAgentsPageTexts::actionBarBytes(m_figures.selectedBytes, language()));
}

QString CodingAgentsPageState::bucketDescription() const {
    return textOf(CodingAgentsPageTexts::bucketDescription(m_inputs.bucket, movesToTrash()).in(language()));
}

QString CodingAgentsPageState::emptyTitle() const {
    return textOf(CodingAgentsPageTexts::emptyTitle(m_inputs.bucket).in(language()));
}

QString CodingAgentsPageState::emptySubtitle() const {
    return textOf(CodingAgentsPageTexts::emptySubtitle(m_inputs.bucket).in(language()));
}

QString CodingAgentsPageState::selectAllTitle() const {
    return textOf(CodingAgentsPageTexts::selectAllTitle(m_figures.selectAll).in(language()));
}

QVariantList CodingAgentsPageState::receipts() const {
    QVariantList out;
    if (!m_model) return out;
    for (const auto& receipt : m_model->shownReceipts()) out.push_back(kit::receiptVariant(receipt));
    return out;
}

QString CodingAgentsPageState::homePath() const { return QDir::homePath(); }

// U+2212 is the true minus sign, wider than a hyphen. The text is empty while no amount is
// showing.
QString CodingAgentsPageState::freedText() const {
    return m_freedBytes > 0 ? QStringLiteral("\u2212") + sizeText(m_freedBytes) : QString();
}

// Renews the inputs the per-entry figures depend on, then those figures, then the rest. The method
// must be stored before recompute is called: recompute compares it with the live one and comes
// back here when they differ, so leaving it stale would recurse without end.
void CodingAgentsPageState::recomputeAll() {
    const CodingAgentReport* current = report();
    m_inputs.report = current;
    m_inputs.retentionDays = m_model ? m_model->retentionDays() : kDefaultRetentionDays;
    m_inputs.method = method();
    m_entries = current != nullptr ? CodingAgentsPage::entryFigures(*current, m_inputs.retentionDays, m_inputs.method)
                                   : EntryFigures{};
    recompute(true);
}

// Derives what the page shows from m_inputs and m_entries, which must already belong to the
// current report. With rowsToo false the rows stay as they were, which is right only for changes
// that no row shows.
void CodingAgentsPageState::recompute(bool rowsToo) {
    // The method changed in the settings since: the locks follow the road it chooses.
    if (method() != m_inputs.method) return recomputeAll();
    m_inputs.report = report();
    m_figures = CodingAgentsPage::pageFigures(m_inputs, m_entries);
    // Counts completed passes: a call diverted to recomputeAll returns before this line and is
    // counted once, in the pass that follows.
    ++m_recomputes;
    const AppResolvedLanguage lang = language();

    m_texts.clear();
    for (const auto& [name, text] : CodingAgentsPageTexts::fixedTexts()) m_texts.insert(textOf(name), textOf(text.in(lang)));
    m_texts.insert(QStringLiteral("scan"), textOf(CodingAgentsTexts::primaryActionTitle(false).in(lang)));
    m_texts.insert(QStringLiteral("rescan"), textOf(CodingAgentsTexts::primaryActionTitle(true).in(lang)));

    m_tiles.clear();
    for (const CodingAgentBucket bucket : kBuckets) {
        const BucketFigures& tile = m_figures.buckets.at(static_cast<std::size_t>(bucket));
        // Counts go out as double, the number type of JavaScript, which holds whole numbers
        // exactly up to 2^53.
        m_tiles.push_back(QVariantMap{
            {QStringLiteral("bucket"), static_cast<int>(bucket)},
            {QStringLiteral("name"), textOf(CodingAgentsPageTexts::bucketName(bucket).in(lang))},
            {QStringLiteral("symbol"), textOf(std::string(CodingAgentsPageTexts::bucketSymbol(bucket)))},
            {QStringLiteral("count"), static_cast<double>(tile.count)},
            {QStringLiteral("unit"), textOf(CodingAgentsPageTexts::tileUnit(tile.count, lang))},
            {QStringLiteral("bytesText"), sizeText(tile.bytes)},
            {QStringLiteral("selected"), static_cast<double>(tile.selected)},
            {QStringLiteral("selectedText"), textOf(CodingAgentsPageTexts::tileSelected(tile.selected, lang))},
            {QStringLiteral("accessibleName"),
             textOf(CodingAgentsPageTexts::tileAccessibilityLabel(bucket, tile.count, tile.bytes, lang))},
        });
    }

    m_agents.clear();
    if (const CodingAgentReport* current = m_inputs.report) {
        // The chips are given the current time, while the figures and notes take their ages from
        // the report's date.
        const Date now = std::chrono::system_clock::now();
        for (std::size_t i = 0; i < current->agents().size(); ++i) {
            const CodingAgentReport::Agent& agent = current->agents()[i];
            // The two byte figures are read by the agent's position; pageFigures sized both
            // vectors to the report's agent count, so i is in range.
            m_agents.push_back(QVariantMap{
                {QStringLiteral("id"), textOf(agent.id())},
                {QStringLiteral("name"), textOf(agent.name().in(lang))},
                {QStringLiteral("state"), textOf(std::string(CodingAgentsPageTexts::stateName(agent.state())))},
                {QStringLiteral("chip"), textOf(CodingAgentsPageTexts::stateChip(agent, now, lang))},
                {QStringLiteral("totalBytes"), static_cast<double>(agent.totalBytes())},
                {QStringLiteral("cleanableBytes"), static_cast<double>(m_figures.agentCleanableBytes[i])},
                {QStringLiteral("selectedBytes"), static_cast<double>(m_figures.agentSelectedBytes[i])},
            });
        }
    }
    // Rows are rebuilt before either signal goes out, so a listener to changed already finds
    // texts, tiles and rows from the same pass.
    if (rowsToo) rebuildRows();
    Q_EMIT changed();
    if (rowsToo) Q_EMIT rowsChanged();
}

// Flattens the groups into one list, each group row followed by its entry rows, while m_shownIDs
// takes only the entries. Two agents with 2 and 1 shown entries give 5 rows and 3 ids. Without a
// report both lists end up empty.
void CodingAgentsPageState::rebuildRows() {
    m_rows.clear();
    m_shownIDs.clear();
    const CodingAgentReport* current = m_inputs.report;
    if (current == nullptr) return;
    const AppResolvedLanguage lang = language();
    // The same reference time as in entryFigures, so a row's note and its size agree on which
    // members are old enough.
    const Date now = current->generatedAt();
    const Date drawn = std::chrono::system_clock::now();
    const std::string home = QDir::homePath().toStdString();
    for (const AgentGroupFigures& group : m_figures.groups) {
        const CodingAgentReport::Agent& agent = current->agents()[group.agent];
        // The prefix keeps a group row's id from matching the id of an entry row.
        m_rows.push_back(QVariantMap{
            {QStringLiteral("kind"), QStringLiteral("group")},
            {QStringLiteral("id"), QStringLiteral("agent:") + textOf(agent.id())},
            {QStringLiteral("agentID"), textOf(agent.id())},
            {QStringLiteral("name"), textOf(agent.name().in(lang))},
            {QStringLiteral("state"), textOf(std::string(CodingAgentsPageTexts::stateName(agent.state())))},
            {QStringLiteral("chip"), textOf(CodingAgentsPageTexts::stateChip(agent, drawn, lang))},
            {QStringLiteral("bytesText"), sizeText(group.bytes)},
        });
        for (const std::size_t i : group.entries) {
            const CodingAgentEntry& entry = current->entries()[i];
            const std::int64_t bytes = m_entries.displayedBytes[i];
            const std::string note = CodingAgentsPageTexts::noteLine(entry, m_inputs.retentionDays, now, m_inputs.method, lang);
            const LockedMembers& locked = m_entries.locked[i];
            // An entry with 3 of 5 members refused stays selectable as long as the other 2 hold
            // bytes, and shows only their size. With all 5 refused, or with nothing but empty
            // files left over, it counts as locked whole and shows the refused bytes.
            const bool wholeLocked = locked.count > 0 && !m_entries.selectable[i];
            // A row locked whole shows what it holds, in the quiet colour of a row not chosen.
            const std::int64_t shownBytes = wholeLocked ? locked.bytes : bytes;
            const auto bucket = bucketOf(entry);
            m_shownIDs.push_back(textOf(entry.id()));
            // memberCount is taken without the retention period, unlike the sizes. The spoken
            // label adds the lock note only when a member is refused, and uses the same size as
            // the visible row.
            m_rows.push_back(QVariantMap{
                {QStringLiteral("kind"), QStringLiteral("entry")},
                {QStringLiteral("id"), textOf(entry.id())},
                {QStringLiteral("agentID"), textOf(entry.agentID())},
                {QStringLiteral("title"), textOf(entry.title().in(lang))},
                {QStringLiteral("note"), textOf(note)},
                {QStringLiteral("symbol"), textOf(std::string(CodingAgentsPageTexts::kindSymbol(entry.kind())))},
                {QStringLiteral("bucket"), static_cast<int>(bucket)},
                {QStringLiteral("kept"), bucket == CodingAgentBucket::Kept},
                {QStringLiteral("selectable"), static_cast<bool>(m_entries.selectable[i])},
                {QStringLiteral("locked"), wholeLocked},
                {QStringLiteral("lockedNote"), textOf(CodingAgentsPageTexts::lockedNote(locked, wholeLocked, home, lang))},
                {QStringLiteral("bytesText"), sizeText(shownBytes)},
                {QStringLiteral("revealPath"), textOf(entry.revealPath())},
                {QStringLiteral("history"), entry.kind() == CodingAgentEntry::Kind::History},
                {QStringLiteral("memberCount"), static_cast<int>(entry.members().size())},
                {QStringLiteral("accessibleName"),
                 textOf(CodingAgentsPageTexts::rowAccessibilityLabel(
                     entry, locked.count > 0 ? note + " " + CodingAgentsPageTexts::lockedNote(locked, wholeLocked, home, lang) : note,
                     shownBytes, lang))},
            });
        }
    }
}

}  // namespace sorvi::codingagentsfeature
