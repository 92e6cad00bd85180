#include "plugins/project-cleanup/ProjectCleanupModel.h"

#include <QDir>
#include <QPointer>

#include <chrono>
#include <functional>

#include "core/previews/DeveloperCleanupRules.h"
#include "core/scan-model/CapacitySummary.h"
#include "platform/TreeWalker.h"
#include "plugin-kit/Background.h"
#include "plugin-kit/EngineScanOutcome.h"
#include "plugin-kit/PluginTasks.h"
#include "plugins/project-cleanup/ProjectCleanupPlugin.h"
#include "plugins/project-cleanup/ProjectCleanupRules.h"
#include "plugins/project-cleanup/ProjectCleanupTexts.h"
#include "ui-kit/qml/ReceiptVariant.h"
#include "ui-kit/rules/CapacityTexts.h"
#include "ui-kit/rules/ReviewKeyMap.h"

namespace sorvi::projectcleanup {

namespace {

using pluginkit::EngineScanOutcome;
using pluginkit::PluginResult;
using pluginkit::TaskHandle;
using pluginkit::TaskOutcome;
using pluginkit::TaskSpec;
using Fixed = ProjectCleanupTexts::Fixed;

QString textOf(const std::string& text) { return QString::fromStdString(text); }

std::vector<std::string> pathsOf(const QStringList& list) {
    std::vector<std::string> out;
    out.reserve(static_cast<std::size_t>(list.size()));
    for (const QString& path : list) out.push_back(path.toStdString());
    return out;
}

std::set<std::string> setOf(const QStringList& list) {
    std::set<std::string> out;
    for (const QString& path : list) out.insert(path.toStdString());
    return out;
}

template <typename Range>
QStringList listOf(const Range& paths) {
    QStringList out;
    for (const auto& path : paths) out.push_back(textOf(path));
    return out;
}

double secondsNow() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::optional<PurgePreviewReport> projectReportOf(const EngineScanOutcome& outcome) {
    if (outcome.cancelled || !outcome.result) return std::nullopt;
    if (const auto* report = std::get_if<PurgePreviewReport>(&*outcome.result)) return *report;
    return std::nullopt;
}

// The last-cleaned figures of a move that took anything, written where the host records the
// removal (TrashRequest::afterRecord): a move the application quits during still leaves them
// beside its history event, where a continuation on the main thread would never run.
std::function<void(const cleanup::CleanupExecutionReceipt&)> lastCleanRecord(
    std::shared_ptr<pluginkit::PluginSettings> settings, std::vector<previews::PurgePreviewEntry> selected) {
    return [settings = std::move(settings), selected = std::move(selected)](const cleanup::CleanupExecutionReceipt& receipt) {
        std::set<std::string> succeeded;
        for (const auto& item : receipt.itemReceipts) {
            if (item.result == cleanup::CleanupItemResult::Succeeded) succeeded.insert(item.path);
        }
        if (succeeded.empty()) return;
        std::vector<scan::ScanItem> removed;
        for (const auto& entry : selected) {
            if (succeeded.contains(entry.path))
                removed.insert(removed.end(), entry.accountingItems.begin(), entry.accountingItems.end());
        }
        settings->set(ProjectCleanupModel::lastScanDateKey, secondsNow());
        settings->set(ProjectCleanupModel::lastCleanedCountKey, static_cast<std::int64_t>(succeeded.size()));
        settings->set(ProjectCleanupModel::lastCleanedBytesKey,
                      scan::CapacitySummary::aggregate(removed).allocated.bytes().value_or(0));
    };
}

kit::ReviewKey reviewKeyOf(int key) {
    switch (key) {
        case Qt::Key_Down: return kit::ReviewKey::Down;
        case Qt::Key_Up: return kit::ReviewKey::Up;
        case Qt::Key_Space: return kit::ReviewKey::Space;
        case Qt::Key_Escape: return kit::ReviewKey::Escape;
        case Qt::Key_Y: return kit::ReviewKey::Y;
        default: return kit::ReviewKey::Other;
    }
}

unsigned modifiersOf(int qt) {
    unsigned out = 0;
    if ((qt & Qt::ShiftModifier) != 0) out |= static_cast<unsigned>(kit::KeyModifier::Shift);
    // The designed Command key is Control here.
    if ((qt & Qt::ControlModifier) != 0) out |= static_cast<unsigned>(kit::KeyModifier::Command);
    if ((qt & Qt::AltModifier) != 0) out |= static_cast<unsigned>(kit::KeyModifier::Option);
    if ((qt & Qt::MetaModifier) != 0) out |= static_cast<unsigned>(kit::KeyModifier::Control);
    return out;
}

}  // namespace

const pluginkit::PluginSettingKey<double> ProjectCleanupModel::lastScanDateKey{"lastScanDate", 0.0, {}};
const pluginkit::PluginSettingKey<std::int64_t> ProjectCleanupModel::lastCleanedCountKey{"lastCleanedCount", 0, {}};
const pluginkit::PluginSettingKey<std::int64_t> ProjectCleanupModel::lastCleanedBytesKey{"lastCleanedBytes", 0, {}};

ProjectCleanupModel::ProjectCleanupModel(std::shared_ptr<pluginkit::PluginContext> context, std::string home,
                                         QObject* parent)
    : QObject(parent),
      m_context(std::move(context)),
      m_scanPath(home.empty() ? QDir::homePath().toStdString() : std::move(home)),
      m_datingCancelled(std::make_shared<std::atomic<bool>>(false)) {
    m_lastScanDate = m_context->settings().get(lastScanDateKey);
    m_lastCleanedCount = m_context->settings().get(lastCleanedCountKey);
    m_lastCleanedBytes = m_context->settings().get(lastCleanedBytesKey);
    connect(&m_context->tasks().status(), &pluginkit::PluginTaskStatus::currentChanged, this,
            &ProjectCleanupModel::changed);
}

ProjectCleanupModel::~ProjectCleanupModel() { m_datingCancelled->store(true); }

std::vector<std::string> ProjectCleanupModel::currentPaths() const {
    std::vector<std::string> out;
    if (!m_report) return out;
    out.reserve(m_report->entries.size());
    for (const auto& entry : m_report->entries) out.push_back(entry.path);
    return out;
}

void ProjectCleanupModel::setReport(std::optional<PurgePreviewReport> report) {
    m_report = std::move(report);
    ++m_reportRevision;
    // Shown at once without dates; the dates follow when the run for these very paths ends.
    m_groups = m_report ? PurgeProjectGroup::grouping(*m_report, {}) : std::vector<PurgeProjectGroup>{};
    startDating();
}

void ProjectCleanupModel::startDating() {
    m_datingCancelled->store(true);
    m_datingCancelled = std::make_shared<std::atomic<bool>>(false);
    m_datedFor.reset();
    if (!m_report || m_report->entries.empty()) {
        m_dating = QtFuture::makeReadyFuture();
        return;
    }
    // Dating reads the disk for every entry: utility work, which must never compete with the
    // page or a scan. A cancelled run stops dating and its result is dropped.
    QFuture<std::vector<PurgeProjectGroup>> result = pluginkit::runInBackground(
        [report = *m_report, cancelled = m_datingCancelled]() -> std::vector<PurgeProjectGroup> {
            const auto lastChanged = [&cancelled](const std::string& path) -> std::optional<PurgeProjectGroup::TimePoint> {
                if (cancelled->load()) return std::nullopt;
                return PurgeProjectGroup::lastChange(path);
            };
            return PurgeProjectGroup::grouping(report, lastChanged);
        },
        pluginkit::BackgroundPriority::Low);
    const std::vector<std::string> paths = currentPaths();
    m_dating = result.then(this, [this, paths, cancelled = m_datingCancelled](QFuture<std::vector<PurgeProjectGroup>> done) {
        // A run for a path list that is no longer shown is never used.
        if (cancelled->load() || done.resultCount() == 0 || paths != currentPaths()) return;
        m_groups = done.result();
        m_datedFor = paths;
        Q_EMIT changed();
    });
}

QFuture<void> ProjectCleanupModel::runChooseFolder() {
    auto chosen = m_context->files().chooseFolder(std::nullopt, std::nullopt);
    return chosen.then(this, [this](std::optional<std::string> folder) {
        if (!folder) return;
        m_scanPath = std::move(*folder);
        setReport(std::nullopt);
        Q_EMIT changed();
    });
}

QFuture<void> ProjectCleanupModel::runScan() {
    m_lastReceipt.reset();
    Q_EMIT changed();
    const std::string path = m_scanPath;
    auto context = m_context;
    TaskSpec spec{ProjectCleanupTexts::fixed(Fixed::ScanTaskTitle), ProjectCleanupTexts::fixed(Fixed::ScanTaskDetail),
                  true};
    auto task = m_context->tasks().run<EngineScanOutcome>(
        std::move(spec), [context, path](TaskHandle<pluginkit::PluginTasks::NoItem>& handle) -> PluginResult<EngineScanOutcome> {
            return pluginkit::awaitOutcome(context->engine().scan(engine::ScanKind::projectArtifacts(path), handle.control()));
        });
    return task.then(this, [this, path](TaskOutcome<EngineScanOutcome> outcome) {
        if (outcome.kind != TaskOutcome<EngineScanOutcome>::Case::Finished || !outcome.value) return;
        auto report = projectReportOf(*outcome.value);
        // A preview of a folder that is no longer the chosen one would show its projects under
        // the new folder's row, where they could be confirmed: it is dropped.
        if (!report || path != m_scanPath) return;
        setReport(std::move(report));
        Q_EMIT changed();
    });
}

QFuture<void> ProjectCleanupModel::runMoveToTrash(std::vector<std::string> paths) {
    if (paths.empty()) return QtFuture::makeReadyFuture();
    const PurgePreviewReport* shown = m_report ? &*m_report : nullptr;
    const std::vector<previews::PurgePreviewEntry> selected = ProjectCleanupRules::entriesFor(shown, paths);
    const std::vector<scan::ScanItem> known = ProjectCleanupRules::accountingItems(selected);
    // Only entries of the shown preview are sent; every other path is answered here.
    const ProjectCleanupPreviewScope scope =
        shown ? ProjectCleanupPreviewScope::of(*shown) : ProjectCleanupPreviewScope{};
    ProjectPreviewSplit split = ProjectCleanupRules::splitByPreview(paths, scope);

    pluginkit::TrashRequest request;
    request.paths = std::move(split.allowed);
    request.estimatedBytes = scan::CapacitySummary::aggregate(known).reclaimable;
    request.scope = cleanup::CleanupPlanScope::Projects;
    request.source = scan::ScanItemSource::projectCleanup();
    request.rationale = scan::DeletionRationale::RegenerableData;
    for (const auto& item : known) request.knownItems.push_back(std::make_shared<const scan::ScanItem>(item));
    request.route = ProjectCleanupPlugin::removalRoute;
    request.carry(scope);
    request.afterRecord = lastCleanRecord(m_context->settingsObject(), selected);

    auto context = m_context;
    const auto requested = static_cast<std::int64_t>(paths.size());
    TaskSpec spec{ProjectCleanupTexts::fixed(Fixed::TrashTaskTitle), ProjectCleanupTexts::fixed(Fixed::TrashTaskDetail),
                  false};
    auto task = m_context->tasks().run<cleanup::CleanupExecutionReceipt>(
        std::move(spec),
        [context, request = std::move(request), rejected = std::move(split.rejected), requested](
            TaskHandle<pluginkit::PluginTasks::NoItem>&) -> PluginResult<cleanup::CleanupExecutionReceipt> {
            cleanup::CleanupExecutionReceipt receipt;
            receipt.estimatedBytesBefore = request.estimatedBytes;
            receipt.destination = scan::CleanupDestination::Trash;
            if (!request.paths.empty()) {
                auto moved = pluginkit::awaitResult(context->trash().moveToTrash(request));
                if (!moved.ok()) return moved.error();
                receipt = moved.value();
            }
            return receipt.addingSkipped(rejected, requested);
        });
    return task.then(this, [this](TaskOutcome<cleanup::CleanupExecutionReceipt> outcome) {
        if (outcome.kind != TaskOutcome<cleanup::CleanupExecutionReceipt>::Case::Finished || !outcome.value) return;
        m_lastReceipt = *outcome.value;
        std::set<std::string> succeeded;
        for (const auto& item : outcome.value->itemReceipts) {
            if (item.result == cleanup::CleanupItemResult::Succeeded) succeeded.insert(item.path);
        }
        if (succeeded.empty()) {
            Q_EMIT changed();
            return;
        }
        if (m_report) setReport(m_report->removing(succeeded));
        // The removal wrote the figures; the page shows what was written.
        m_lastScanDate = m_context->settings().get(lastScanDateKey);
        m_lastCleanedCount = m_context->settings().get(lastCleanedCountKey);
        m_lastCleanedBytes = m_context->settings().get(lastCleanedBytesKey);
        Q_EMIT changed();
    });
}

void ProjectCleanupModel::chooseFolder() { (void)runChooseFolder(); }
void ProjectCleanupModel::scan() { (void)runScan(); }
void ProjectCleanupModel::moveToTrash(const QStringList& paths) { (void)runMoveToTrash(pathsOf(paths)); }
void ProjectCleanupModel::cancelTask() { m_context->tasks().cancel(); }

void ProjectCleanupModel::openPlugin(const QString& pluginId) {
    if (!pluginId.isEmpty()) m_context->router().open(pluginkit::PluginID(pluginId.toStdString()), std::nullopt);
}

const PurgeProjectGroup* ProjectCleanupModel::groupById(const QString& id) const {
    const std::string wanted = id.toStdString();
    for (const auto& group : m_groups) {
        if (group.id == wanted) return &group;
    }
    return nullptr;
}

QStringList ProjectCleanupModel::selectAllPaths() const {
    return m_report ? listOf(ProjectCleanupRules::safeByDefault(m_report->entries)) : QStringList{};
}

QStringList ProjectCleanupModel::toggledProject(const QString& projectId, const QStringList& selected) const {
    const auto* group = groupById(projectId);
    if (group == nullptr) return selected;
    return listOf(ProjectCleanupRules::togglingProject(*group, setOf(selected)));
}

QString ProjectCleanupModel::projectSelection(const QString& projectId, const QStringList& selected) const {
    const auto* group = groupById(projectId);
    const ProjectSelection state = group ? ProjectCleanupRules::selectionOf(*group, setOf(selected)) : ProjectSelection::None;
    switch (state) {
        case ProjectSelection::All: return QStringLiteral("all");
        case ProjectSelection::Some: return QStringLiteral("some");
        case ProjectSelection::None: break;
    }
    return QStringLiteral("none");
}

QString ProjectCleanupModel::projectSelectionValue(const QString& projectId, const QStringList& selected) const {
    const auto* group = groupById(projectId);
    const ProjectSelection state = group ? ProjectCleanupRules::selectionOf(*group, setOf(selected)) : ProjectSelection::None;
    return textOf(ProjectCleanupTexts::selectionValue(state, language()));
}

QStringList ProjectCleanupModel::narrowed(const QStringList& selected) const {
    return listOf(ProjectCleanupRules::narrowed(setOf(selected), m_report ? &*m_report : nullptr));
}

QString ProjectCleanupModel::selectionDetail(const QStringList& selected) const {
    if (selected.isEmpty()) return {};
    const auto entries = ProjectCleanupRules::entriesFor(m_report ? &*m_report : nullptr, pathsOf(selected));
    return textOf(kit::CapacityTexts::selectionDetail(
        scan::CapacitySummary::aggregate(ProjectCleanupRules::accountingItems(entries)), language()));
}

QString ProjectCleanupModel::batchMessage(const QStringList& selected) const {
    const auto entries = ProjectCleanupRules::entriesFor(m_report ? &*m_report : nullptr, pathsOf(selected));
    return textOf(ProjectCleanupTexts::batchConfirmation(
        entries.size(), scan::CapacitySummary::aggregate(ProjectCleanupRules::accountingItems(entries)), language()));
}

QString ProjectCleanupModel::singleMessage(const QString& path) const {
    const auto entries = ProjectCleanupRules::entriesFor(m_report ? &*m_report : nullptr, {path.toStdString()});
    return entries.empty() ? QString() : textOf(ProjectCleanupTexts::singleConfirmation(entries.front(), language()));
}

QUrl ProjectCleanupModel::openableFolder(const QString& path) const {
    const std::string wanted = path.toStdString();
    if (!m_report || !ProjectCleanupPreviewScope::of(*m_report).entryPaths.contains(wanted)) return {};
    const auto stat = platform::lstatPath(wanted);
    if (!stat.ok() || !stat.value().isDirectory()) return {};
    return QUrl::fromLocalFile(path);
}

QVariantMap ProjectCleanupModel::keyAction(int key, int modifiers, const QString& highlighted) const {
    const std::vector<std::string> order = ProjectCleanupRules::displayOrder(m_groups);
    const std::vector<std::string_view> ids(order.begin(), order.end());
    std::optional<std::string> current;
    if (!highlighted.isEmpty()) current = highlighted.toStdString();
    const kit::ReviewKeyAction action = kit::reviewKeyAction(reviewKeyOf(key), modifiersOf(modifiers), ids, current);
    QString kind;
    switch (action.kind) {
        case kit::ReviewKeyAction::Kind::Highlight: kind = QStringLiteral("highlight"); break;
        case kit::ReviewKeyAction::Kind::Toggle: kind = QStringLiteral("toggle"); break;
        case kit::ReviewKeyAction::Kind::Preview: kind = QStringLiteral("preview"); break;
        case kit::ReviewKeyAction::Kind::ClearHighlight: kind = QStringLiteral("clear"); break;
        case kit::ReviewKeyAction::Kind::Ignore: kind = QStringLiteral("ignore"); break;
    }
    return {{QStringLiteral("kind"), kind}, {QStringLiteral("id"), textOf(action.id)}};
}

void ProjectCleanupModel::setEnglish(bool english) {
    if (english == m_english) return;
    m_english = english;
    Q_EMIT changed();
}

scan::AppResolvedLanguage ProjectCleanupModel::language() const noexcept {
    return m_english ? scan::AppResolvedLanguage::English : scan::AppResolvedLanguage::Chinese;
}

QVariantMap ProjectCleanupModel::receiptMap() const {
    return m_lastReceipt ? kit::receiptVariant(*m_lastReceipt) : QVariantMap{};
}

bool ProjectCleanupModel::running() const { return m_context->tasks().status().isRunning(); }

QString ProjectCleanupModel::headline() const {
    return textOf(ProjectCleanupTexts::lastCleanup(m_lastScanDate, m_lastCleanedCount, m_lastCleanedBytes,
                                                   std::chrono::system_clock::now(), language()));
}

QString ProjectCleanupModel::previewButtonTitle() const {
    return textOf(ProjectCleanupTexts::fixed(hasReport() ? Fixed::RescanButton : Fixed::PreviewButton).in(language()));
}

QString ProjectCleanupModel::summaryLine() const {
    return m_report ? textOf(ProjectCleanupTexts::summaryLine(m_groups.size(), *m_report, language())) : QString();
}

int ProjectCleanupModel::entryCount() const noexcept {
    return m_report ? static_cast<int>(m_report->entries.size()) : 0;
}

QVariantList ProjectCleanupModel::rows() const {
    QVariantList out;
    const auto now = std::chrono::system_clock::now();
    const auto lang = language();
    for (const auto& group : m_groups) {
        const auto idle = group.idleDays(now);
        QStringList paths;
        for (const auto& entry : group.entries) paths.push_back(textOf(entry.path));
        out.push_back(QVariantMap{{QStringLiteral("kind"), QStringLiteral("project")},
                                  {QStringLiteral("id"), textOf(group.id)},
                                  {QStringLiteral("name"), textOf(group.name())},
                                  {QStringLiteral("path"), textOf(group.projectPath)},
                                  {QStringLiteral("idleText"), textOf(ProjectCleanupTexts::idleText(idle, lang))},
                                  {QStringLiteral("idleLong"), ProjectCleanupTexts::idleIsLong(idle)},
                                  {QStringLiteral("countSize"), textOf(ProjectCleanupTexts::countAndSize(
                                                                    group.entries.size(), group.totalBytes(), lang))},
                                  {QStringLiteral("label"), textOf(ProjectCleanupTexts::projectLabel(group, now, lang))},
                                  {QStringLiteral("paths"), paths}});
        for (const auto& entry : group.entries) {
            const auto* rule = ProjectCleanupRules::ruleOf(entry);
            const auto explanation = ProjectCleanupTexts::entryExplanation(entry, rule, lang);
            out.push_back(QVariantMap{{QStringLiteral("kind"), QStringLiteral("entry")},
                                      {QStringLiteral("id"), textOf(entry.id)},
                                      {QStringLiteral("path"), textOf(entry.path)},
                                      {QStringLiteral("name"), textOf(entry.name)},
                                      {QStringLiteral("target"), textOf(entry.target)},
                                      {QStringLiteral("review"), ProjectCleanupRules::needsReview(entry)},
                                      {QStringLiteral("explanation"), explanation ? textOf(*explanation) : QString()},
                                      {QStringLiteral("size"), textOf(ProjectCleanupTexts::entrySize(entry, lang))},
                                      {QStringLiteral("label"), textOf(ProjectCleanupTexts::entryLabel(entry, lang))}});
        }
    }
    return out;
}

QStringList ProjectCleanupModel::displayPaths() const { return listOf(ProjectCleanupRules::displayOrder(m_groups)); }

ProjectCleanupPageTexts ProjectCleanupModel::texts() const {
    const auto in = [this](Fixed text) { return textOf(ProjectCleanupTexts::fixed(text).in(language())); };
    ProjectCleanupPageTexts out;
    out.pageTitle = in(Fixed::PageTitle);
    out.pageSubtitle = in(Fixed::PageSubtitle);
    out.previewNote = in(Fixed::PreviewNote);
    out.chooseFolder = in(Fixed::ChooseFolder);
    out.blockedAction = in(Fixed::BlockedAction);
    out.resultsTitle = in(Fixed::ResultsTitle);
    out.confirmTitle = in(Fixed::ConfirmTitle);
    out.cancel = in(Fixed::Cancel);
    out.moveToTrash = in(Fixed::MoveToTrash);
    out.emptyTitle = in(Fixed::EmptyTitle);
    out.emptySubtitle = in(Fixed::EmptySubtitle);
    out.review = in(Fixed::Review);
    out.showInFileManager = in(Fixed::ShowInFileManager);
    out.open = in(Fixed::Open);
    out.columnName = in(Fixed::ColumnName);
    out.columnType = in(Fixed::ColumnType);
    out.columnSize = in(Fixed::ColumnSize);
    out.projectToggleTip = in(Fixed::ProjectToggleTip);
    return out;
}

QVariantMap ProjectCleanupModel::explanation() const {
    const auto lang = language();
    const auto& rules = previews::DeveloperCleanupRule::all();
    QVariantList ecosystems;
    for (const auto ecosystem : previews::allDeveloperCleanupEcosystems) {
        QStringList tags;
        for (const auto& rule : rules) {
            if (rule.ecosystem == ecosystem) tags.push_back(textOf(ProjectCleanupTexts::ruleTag(rule)));
        }
        if (tags.isEmpty()) continue;
        ecosystems.push_back(QVariantMap{{QStringLiteral("title"), textOf(ProjectCleanupTexts::ecosystemTitle(ecosystem, lang))},
                                         {QStringLiteral("tags"), tags}});
    }
    QVariantList badges;
    for (const auto& [text, symbol] : std::initializer_list<std::pair<Fixed, const char*>>{
             {Fixed::BadgeNoAutoDelete, "checkmark.shield"},
             {Fixed::BadgeConfirmEach, "hand.raised"},
             {Fixed::BadgeTrashOnly, "trash"},
             {Fixed::BadgeRebuildable, "arrow.triangle.2.circlepath"}}) {
        badges.push_back(QVariantMap{{QStringLiteral("text"), textOf(ProjectCleanupTexts::fixed(text).in(lang))},
                                     {QStringLiteral("symbol"), QString::fromLatin1(symbol)}});
    }
    return {{QStringLiteral("title"), textOf(ProjectCleanupTexts::fixed(Fixed::ExplanationTitle).in(lang))},
            {QStringLiteral("subtitle"), textOf(ProjectCleanupTexts::explanationSubtitle(rules.size(), lang))},
            {QStringLiteral("ecosystems"), ecosystems},
            {QStringLiteral("markers"), textOf(ProjectCleanupTexts::fixed(Fixed::MarkerSentence).in(lang))},
            {QStringLiteral("badges"), badges}};
}

pluginkit::PluginTaskStatus* ProjectCleanupModel::statusObject() const { return &m_context->tasks().status(); }

QString ProjectCleanupModel::homePath() const { return QDir::homePath(); }

}  // namespace sorvi::projectcleanup
