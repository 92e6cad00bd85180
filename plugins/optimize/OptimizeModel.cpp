/*
 * Keeps what the Optimize page shows and does: a preview, a maintenance run and an editable copy
 * of the safeguard list. Preview and run have the same shape: a task body works on captured
 * copies, then a continuation on the model stores the outcome and emits the signals. The report of
 * the last preview is the input of a run, and a finished run takes the preview again if there was
 * one. Safeguard edits stay in memory until written, and loadSafeguards() has to fill the copy
 * before writeSafeguards() may replace the file. Texts are mostly worded on reading, so a language
 * change needs little more than signals.
 */
#include "plugins/optimize/OptimizeModel.h"

#include <chrono>

#include "plugin-kit/PluginTasks.h"
#include "plugins/optimize/OptimizeSystemCalls.h"

namespace sorvi::optimize {

namespace {

using pluginkit::PluginResult;
using pluginkit::PluginTasks;
using pluginkit::TaskHandle;
using pluginkit::TaskOutcome;
using pluginkit::TaskSpec;

QString textOf(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

// Seconds since the Unix epoch. The default 0.0 means that no run was recorded, because hasRun()
// tests for a date above 0.
const pluginkit::PluginSettingKey<double> OptimizeModel::lastOptimizeDateKey{"lastOptimizeDate", 0.0, {}};
const pluginkit::PluginSettingKey<std::int64_t> OptimizeModel::lastOptimizeCountKey{"lastOptimizeCount", 0, {}};

// The catalogue is read once, through m_host and not the moved-from parameter. This relies on
// m_host being declared before m_steps in the class. The host must not be null.
OptimizeModel::OptimizeModel(std::shared_ptr<pluginkit::PluginContext> context, std::shared_ptr<const OptimizeHost> host,
                             QObject* parent)
    : QObject(parent), m_context(std::move(context)), m_host(std::move(host)), m_steps(m_host->steps()) {
    // Brings back the last run of an earlier session for the header's title. Its result is not
    // stored, so m_lastResult stays empty until a run finishes.
    m_lastOptimizeDate = m_context->settings().get(lastOptimizeDateKey);
    m_lastOptimizeCount = m_context->settings().get(lastOptimizeCountKey);
}

OptimizeModel::~OptimizeModel() = default;

AppResolvedLanguage OptimizeModel::language() const noexcept {
    return m_english ? AppResolvedLanguage::English : AppResolvedLanguage::Chinese;
}

QFuture<void> OptimizeModel::runPreview() {
    // The body captures the shared pointer and not the model, so the host stays alive for the task
    // even if the model is destroyed meanwhile.
    auto host = m_host;
    TaskSpec spec{OptimizeTexts::previewTaskTitle(), OptimizeTexts::taskDetail(), false};
    auto task = m_context->tasks().run<OptimizePreviewReport>(
        std::move(spec),
        [host](TaskHandle<PluginTasks::NoItem>&) -> PluginResult<OptimizePreviewReport> { return host->snapshot(); });
    // With the model as context, the continuation runs on the model's thread and is dropped if the
    // model is gone by then.
    return task.then(this, [this](TaskOutcome<OptimizePreviewReport> outcome) {
        // A preview that did not finish leaves the previous report and its rows in place.
        if (outcome.kind != TaskOutcome<OptimizePreviewReport>::Case::Finished || !outcome.value) return;
        m_report = std::move(*outcome.value);
        Q_EMIT reportChanged();
        // The preview button's title and the preview's subtitle depend on the report but notify
        // through textsChanged.
        Q_EMIT textsChanged();
    });
}

QFuture<void> OptimizeModel::runOptimize() {
    // A copy, so a preview that ends during the run cannot change what is being run. Without a
    // preview the run gets a default-constructed report.
    OptimizePreviewReport report = m_report.value_or(OptimizePreviewReport{});
    // What the file says now, not the working copy: an edit abandoned in the sheet never counts.
    PluginResult<OptimizeWhitelistState> saved = m_host->loadSafeguards();
    // The list is read here, before the task starts, but a failure is carried into the task body.
    // The body returns it before perform() is reached, so no step runs and the refusal shows up as
    // the task's own failure.
    std::optional<std::string> refusal;
    std::set<std::string> skipping;
    if (saved.ok()) {
        skipping = saved.value().selectedKeys;
    } else {
        refusal = OptimizeTexts::unreadableListForRun(m_host->safeguardListPath(), saved.error().message, language());
    }
    auto context = m_context;
    TaskSpec spec{OptimizeTexts::runTaskTitle(), OptimizeTexts::taskDetail(), false};
    auto task = m_context->tasks().run<LocalOptimizeResult>(
        std::move(spec),
        [context, report = std::move(report), skipping = std::move(skipping),
         refusal](TaskHandle<PluginTasks::NoItem>&) -> PluginResult<LocalOptimizeResult> {
            if (refusal) return pluginkit::PluginError::failed(*refusal);
            return pluginkit::awaitAnswer<LocalOptimizeResult>(context->system().perform(maintenanceCall(report, skipping)));
        });
    return task.then(this, [this](TaskOutcome<LocalOptimizeResult> outcome) {
        // A failed or cancelled run leaves date, count and last result as they were, both in
        // memory and in the settings.
        if (outcome.kind != TaskOutcome<LocalOptimizeResult>::Case::Finished || !outcome.value) return;
        const LocalOptimizeResult& result = *outcome.value;
        m_lastOptimizeDate = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
        // The steps that did their work, whole or in part (a thumbnail reset that removed some
        // entries and kept others ran): a step that did nothing at all is not counted.
        m_lastOptimizeCount = static_cast<qint64>(result.completed.size() + result.partial.size());
        m_context->settings().set(lastOptimizeDateKey, m_lastOptimizeDate);
        m_context->settings().set(lastOptimizeCountKey, static_cast<std::int64_t>(m_lastOptimizeCount));
        m_lastResult = result;
        Q_EMIT runChanged();
        // The header's title and caption are made from the run's values but notify through
        // textsChanged.
        Q_EMIT textsChanged();
        // The run changed what the preview measured (the thumbnail cache is emptied): the rows
        // show the sizes as they are now.
        // The runs' futures are dropped here and below: each run tells its outcome, failures with
        // their cause, on the page itself; the futures are for tests to wait on.
        if (m_report) (void)runPreview();
    });
}

void OptimizeModel::loadSafeguards() {
    PluginResult<OptimizeWhitelistState> loaded = m_host->loadSafeguards();
    if (loaded.ok()) {
        m_selection = std::move(loaded.value().selectedKeys);
        m_customKeys = std::move(loaded.value().customKeys);
        m_safeguardError.clear();
        m_listReadable = true;
    } else {
        // Ticks and custom keys of an earlier load must not stay on show beside the error, as if
        // they came from this list.
        m_selection.clear();
        m_customKeys.clear();
        m_safeguardError =
            textOf(OptimizeTexts::unreadableListForSheet(m_host->safeguardListPath(), loaded.error().message, language()));
        // From here writeSafeguards() refuses, so the emptied copy cannot replace the list on
        // disk, until a later load succeeds.
        m_listReadable = false;
    }
    Q_EMIT safeguardsChanged();
}

bool OptimizeModel::writeSafeguards() {
    // Returns without a signal; the error set by the load stays on the page.
    if (!m_listReadable) return false;
    // The save replaces the whole list, so the custom keys have to go along although the sheet
    // cannot edit them.
    const pluginkit::PluginStatus saved = m_host->saveSafeguards(OptimizeWhitelistState{m_selection, m_customKeys});
    if (saved.ok()) {
        m_safeguardError.clear();
    } else {
        m_safeguardError = textOf(OptimizeTexts::saveFailed(m_host->safeguardListPath(), saved.error().message, language()));
    }
    Q_EMIT safeguardsChanged();
    return saved.ok();
}

void OptimizeModel::setSelection(std::set<std::string> selection) {
    m_selection = std::move(selection);
    Q_EMIT safeguardsChanged();
}

void OptimizeModel::preview() { (void)runPreview(); }

void OptimizeModel::optimize() { (void)runOptimize(); }

void OptimizeModel::openSafeguards() {
    // Loading first also throws away edits left over from a cancelled sheet, since cancelling only
    // hides it and keeps m_selection.
    loadSafeguards();
    setShowingSafeguards(true);
}

void OptimizeModel::toggleSafeguard(const QString& id) {
    const std::string key = id.toStdString();
    // erase() returns the number of keys removed: 1 means the step was ticked and is now unticked,
    // 0 means it was not and gets inserted.
    if (!m_selection.erase(key)) m_selection.insert(key);
    Q_EMIT safeguardsChanged();
}

void OptimizeModel::restoreDefaults() { setSelection({}); }

void OptimizeModel::saveSafeguards() {
    if (writeSafeguards()) setShowingSafeguards(false);
}

void OptimizeModel::cancelSafeguards() { setShowingSafeguards(false); }

void OptimizeModel::openPlugin(const QString& pluginId) {
    if (pluginId.isEmpty()) return;
    m_context->router().open(pluginkit::PluginID(pluginId.toStdString()), std::nullopt);
}

void OptimizeModel::setEnglish(bool english) {
    // Setting the same language again must not start another preview.
    if (m_english == english) return;
    m_english = english;
    Q_EMIT textsChanged();
    // The sheet's rows and the custom keys line are worded on reading. m_safeguardError is stored
    // text and keeps the language in which it was written.
    Q_EMIT safeguardsChanged();
    // The preview's rows were written in the language of their snapshot: take it again in this one.
    if (m_report && !m_context->tasks().current()) (void)runPreview();
}

QVariantList OptimizeModel::entries() const {
    QVariantList rows;
    if (!m_report) return rows;
    for (const auto& entry : m_report->entries) {
        rows.push_back(QVariantMap{{QStringLiteral("id"), textOf(entry.id)},
                                   {QStringLiteral("name"), textOf(entry.name)},
                                   {QStringLiteral("description"), textOf(entry.description)},
                                   {QStringLiteral("detail"), textOf(entry.detail.value_or(std::string()))}});
    }
    return rows;
}

QString OptimizeModel::lastResultDetail() const {
    return m_lastResult ? textOf(OptimizeTexts::resultLine(*m_lastResult, language())) : QString();
}

void OptimizeModel::setShowingSafeguards(bool showing) {
    if (m_showingSafeguards == showing) return;
    m_showingSafeguards = showing;
    Q_EMIT presentationChanged();
}

void OptimizeModel::setConfirmingRun(bool confirming) {
    if (m_confirmingRun == confirming) return;
    m_confirmingRun = confirming;
    Q_EMIT presentationChanged();
}

// A key in m_selection that matches no catalogue step gets no row here, yet it stays in the
// selection and is written back on a save.
QVariantList OptimizeModel::safeguardOptions() const {
    QVariantList rows;
    for (const auto& step : m_steps) {
        rows.push_back(QVariantMap{{QStringLiteral("id"), textOf(step.id)},
                                   {QStringLiteral("title"), textOf(step.name.in(language()))},
                                   {QStringLiteral("detail"), textOf(OptimizeTexts::safeguardDetail(step, language()))},
                                   {QStringLiteral("checked"), m_selection.contains(step.id)}});
    }
    return rows;
}

QStringList OptimizeModel::safeguardSelectionList() const {
    QStringList ids;
    for (const auto& id : m_selection) ids.push_back(textOf(id));
    return ids;
}

QString OptimizeModel::customKeysLine() const {
    // An empty string instead of a line that counts zero keys.
    if (m_customKeys.empty()) return {};
    return textOf(OptimizeTexts::customKeysLine(m_customKeys.size(), language()));
}

// The object belongs to the context's task service; callers must not delete it.
pluginkit::PluginTaskStatus* OptimizeModel::statusObject() const { return &m_context->tasks().status(); }

OptimizePageTexts OptimizeModel::texts() const {
    const auto& page = OptimizeTexts::page();
    const auto in = [this](const LocalizedText& text) { return textOf(text.in(language())); };
    // Filled by position, so the order must match the member order of OptimizePageTexts. All
    // members are QString: two swapped entries would still compile and show the wrong texts.
    return {in(page.title),         in(page.subtitle),          in(page.startButton),
            in(page.safeguards),    in(page.blockedAction),     in(page.previewTitle),
            in(page.emptyTitle),    in(page.emptySubtitle),     in(page.contractTitle),
            in(page.confirmationTitle), in(page.confirmationMessage), in(page.cancel),
            in(page.sheetExplanation), in(page.restoreDefaults),  in(page.save)};
}

QString OptimizeModel::headerTitle() const {
    // Worded against the present time on each read. It needs only the stored date and count, so it
    // also works for a run of an earlier session.
    const auto line = OptimizeTexts::lastRunLine(m_lastOptimizeDate, m_lastOptimizeCount,
                                                 std::chrono::system_clock::now(), language());
    return textOf(line ? *line : OptimizeTexts::page().notOptimized.in(language()));
}

QString OptimizeModel::headerCaption() const {
    // After a restart the title can name an earlier run while the caption is still the default
    // one, because the result itself is kept only in memory.
    return m_lastResult ? lastResultDetail() : textOf(OptimizeTexts::page().defaultCaption.in(language()));
}

QString OptimizeModel::previewButtonTitle() const {
    return textOf(OptimizeTexts::previewButtonTitle(hasReport()).in(language()));
}

QString OptimizeModel::previewSubtitle() const {
    return textOf(OptimizeTexts::previewSubtitle(m_report ? m_report->entries.size() : 0, language()));
}

QVariantList OptimizeModel::steps() const {
    QVariantList tags;
    for (const auto& step : m_steps) {
        tags.push_back(QVariantMap{{QStringLiteral("id"), textOf(step.id)},
                                   {QStringLiteral("name"), textOf(step.name.in(language()))}});
    }
    return tags;
}

// Counts the same m_steps that steps() lists, so number and tags agree.
QString OptimizeModel::contractSubtitle() const {
    return textOf(OptimizeTexts::contractSubtitle(m_steps.size(), language()));
}

QVariantList OptimizeModel::contractNotes() const {
    QVariantList notes;
    for (const auto& note : OptimizeTexts::contractNotes()) {
        notes.push_back(QVariantMap{{QStringLiteral("text"), textOf(note.text.in(language()))},
                                    {QStringLiteral("symbol"), textOf(note.symbol)}});
    }
    return notes;
}

}  // namespace sorvi::optimize
