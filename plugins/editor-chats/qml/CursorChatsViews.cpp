/*
 * Turns the state of a chat model into texts, figures and lists for the QML views. Model signals
 * lead to follow(), which chooses the animation, refreshes the row ids and announces the change;
 * the views then read the getters again. The getters build their values on each read, in the
 * language current at that moment, and give empty or neutral values while there is no model. User
 * actions are only passed on to the model, and their effect comes back through its signals.
 */
#include "CursorChatsViews.h"

#include <algorithm>
#include <chrono>

#include "core/scan-model/SizeText.h"
#include "plugins/editor-chats/CursorChatsViewTexts.h"
#include "plugins/editor-chats/CursorChatsViewValues.h"
#include "ui-kit/qml/SpringEasing.h"

namespace sorvi::editorchats {

namespace {

using Texts = CursorChatsViewTexts;

QString qt(const std::string& text) { return QString::fromStdString(text); }

scan::AppResolvedLanguage shownLanguage() { return scan::AppLocalization::currentLanguage(); }

// The language is looked up on every call, so a text read again after a language change comes out
// in the new one.
QString fixedText(const char* key) { return qt(Texts::fixed(key).in(shownLanguage())); }

QString sizeText(std::int64_t bytes) { return qt(scan::SizeText::bytes(bytes)); }

std::string relative(CursorChatTime date, CursorChatTime now) {
    const scan::LanguageSources sources = scan::AppLocalization::standardSources();
    return scan::AppDateFormatting::relativeTime(date, now, scan::RelativeUnitsStyle::Short, sources.preference(),
                                                 sources.preferredLanguages());
}

}  // namespace

CursorChatsViews::CursorChatsViews(QObject* parent) : QObject(parent) {}

void CursorChatsViews::setModel(CursorChatsModel* model) {
    // Setting the same model again must not connect its signals a second time, or each change
    // would run follow() twice.
    if (model == m_model) return;
    // Without this, the previous model would keep triggering updates after it has been replaced.
    if (m_model) disconnect(m_model, nullptr, this, nullptr);
    m_model = model;
    if (model) {
        // These signals need no cause of their own. Marks and filter are connected separately
        // below, because follow() passes them on as the reason when it picks the animation.
        for (auto signal : {&CursorChatsModel::overviewChanged, &CursorChatsModel::sizesChanged,
                            &CursorChatsModel::measuringChanged, &CursorChatsModel::failureChanged,
                            &CursorChatsModel::orderChanged, &CursorChatsModel::searchChanged,
                            &CursorChatsModel::selectionChanged, &CursorChatsModel::messagesChanged,
                            &CursorChatsModel::deletionChanged, &CursorChatsModel::unfinishedChanged}) {
            connect(model, signal, this, [this] { follow(); });
        }
        connect(model, &CursorChatsModel::markedChanged, this, [this] { follow(true, false); });
        connect(model, &CursorChatsModel::filterChanged, this, [this] { follow(false, true); });
    }
    // What the model holds when it is handed over shows as it is.
    m_fileBytes = fileBytes();
    Q_EMIT modelChanged();
    follow();
}

// No value means that no overview has been read, which is different from a file of 0 bytes.
std::optional<std::int64_t> CursorChatsViews::fileBytes() const {
    if (!m_model || !m_model->overview()) return std::nullopt;
    return m_model->overview()->fileBytes;
}

// Runs after every change. The remembered file size must be compared with the new one before it is
// overwritten, since a change in size is one of the things the choice of spring can depend on.
void CursorChatsViews::follow(bool marks, bool filter) {
    const std::optional<std::int64_t> bytes = fileBytes();
    const kit::SpringCurve* spring = overviewSpring({marks, filter, m_fileBytes, bytes});
    m_fileBytes = bytes;
    // The spring is recognised by its address: null means no animation, and a pointer that is
    // neither the marks nor the filter spring is taken as the file size one. The easing curve
    // takes its spring as a template argument, so the pointer has to be matched to a named
    // constant.
    const int duration = spring == nullptr        ? 0
                         : spring == &marksSpring  ? kit::springDuration(marksSpring)
                         : spring == &filterSpring ? kit::springDuration(filterSpring)
                                                   : kit::springDuration(fileSizeSpring);
    const QEasingCurve easing = spring == nullptr        ? QEasingCurve()
                                : spring == &marksSpring  ? kit::springEasingCurve<marksSpring>()
                                : spring == &filterSpring ? kit::springEasingCurve<filterSpring>()
                                                          : kit::springEasingCurve<fileSizeSpring>();
    // Announced before changed(), so that duration and easing are already in place when the views
    // read the new values and start to animate.
    if (duration != m_motionDuration || easing != m_motionEasing) {
        m_motionDuration = duration;
        m_motionEasing = easing;
        Q_EMIT motionChanged();
    }
    // Goes up on every call, even when neither the motion nor the rows differ.
    ++m_revision;
    QStringList ids;
    if (m_model) {
        for (const CursorChatConversation& conversation : m_model->shown()) ids.append(qt(conversation.id));
    }
    // The ids are compared in order, so re-sorting counts as a change, while a change that leaves
    // the same rows in the same order does not make the views rebuild their list.
    if (ids != m_rowIDs) {
        m_rowIDs = ids;
        Q_EMIT rowIDsChanged();
    }
    Q_EMIT changed();
}

// The string only serves to notice a change. The texts take their language from shownLanguage(),
// and follow() makes the views read them again.
void CursorChatsViews::setLanguage(const QString& language) {
    if (language == m_language) return;
    m_language = language;
    follow();
}

CursorChatsViewsTexts CursorChatsViews::texts() const {
    CursorChatsViewsTexts out;
    out.usage = fixedText("usage");
    out.conversations = fixedText("conversations");
    out.selected = fixedText("selected");
    out.afterwards = fixedText("afterwards");
    out.stop = fixedText("stop");
    out.measureAgain = fixedText("measureAgain");
    out.measure = fixedText("measure");
    out.measuringHelp = fixedText("measuringHelp");
    out.explanation = fixedText("explanation");
    out.byKind = fixedText("byKind");
    out.others = fixedText("others");
    out.filtered = fixedText("filtered");
    out.sixMonths = fixedText("sixMonths");
    out.threeMonths = fixedText("threeMonths");
    out.oneMonth = fixedText("oneMonth");
    out.now = fixedText("now");
    out.searchPrompt = fixedText("searchPrompt");
    out.checkListed = fixedText("checkListed");
    out.bySize = fixedText("bySize");
    out.byDate = fixedText("byDate");
    out.noSuch = fixedText("noSuch");
    out.noSuchText = fixedText("noSuchText");
    out.chooseTitle = fixedText("chooseTitle");
    out.chooseText = fixedText("chooseText");
    out.reading = fixedText("reading");
    out.noMessages = fixedText("noMessages");
    out.noMessagesText = fixedText("noMessagesText");
    out.clear = fixedText("clear");
    // The member cannot share the key's name, because delete is a C++ keyword.
    out.deleteButton = fixedText("delete");
    return out;
}

QVariantMap CursorChatsViews::overview() const {
    const auto lang = shownLanguage();
    // Points into the model's own overview or is null, so it is used only within this call.
    const CursorChatOverview* overview = m_model && m_model->overview() ? &*m_model->overview() : nullptr;
    const std::optional<CursorChatSizes> noSizes;
    // Without a model the references bind to local empty values, and the code below needs no
    // further check for it.
    const std::optional<CursorChatSizes>& sizes = m_model ? m_model->sizes() : noSizes;
    const std::set<std::string> noMarks;
    const std::set<std::string>& marked = m_model ? m_model->marked() : noMarks;
    const std::optional<double> measuring = m_model ? m_model->measuring() : std::nullopt;
    QString measuredText;
    if (m_model && m_model->measuredAt()) {
        // The age is worked out against the moment of reading, so the text stays as it is until
        // the views read it again.
        measuredText = qt(Texts::measured(relative(*m_model->measuredAt(), std::chrono::system_clock::now()), lang));
    }
    // Takes the place of sizes that have not been measured, so that unknown does not look like 0
    // bytes.
    const QString noFigure = fixedText("noFigure");
    // The progress falls back to 0 when no measuring runs; isMeasuring tells that apart from a run
    // that has just begun.
    return QVariantMap{
        {"usage", sizeText(overview ? overview->fileBytes : 0)},
        {"conversations",
         qt(Texts::conversationCount(overview ? static_cast<std::int64_t>(overview->conversations.size()) : 0, lang))},
        {"selected", sizes ? sizeText(markedBytes(sizes, marked)) : noFigure},
        {"afterwards", sizes ? sizeText(bytesAfterwards(overview, sizes, marked)) : noFigure},
        {"hasSizes", sizes.has_value()},
        {"isMeasuring", measuring.has_value()},
        {"measuring", measuring.value_or(0.0)},
        {"measuringText", measuring ? qt(Texts::measuringProgress(*measuring, lang)) : QString()},
        {"measuredText", measuredText},
    };
}

// One entry for each part of the measured file, or an empty list before there are sizes. The shade
// follows the part's position in the list, except for the leftover part, which has an opacity of
// its own.
QVariantList CursorChatsViews::composition() const {
    QVariantList list;
    if (!m_model || !m_model->sizes()) return list;
    const auto parts = compositionParts(m_model->sizes()->parts, m_model->sizes()->orphanedBytes, shownLanguage());
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const CompositionPart& part = parts[i];
        list.append(QVariantMap{{"title", qt(part.title)},
                                {"bytes", static_cast<double>(part.bytes)},
                                {"bytesText", sizeText(part.bytes)},
                                {"help", qt(part.help)},
                                {"tooltip", qt(Texts::segmentHelp(part.title, part.bytes, part.help))},
                                {"isLeftover", part.isLeftover()},
                                {"opacity", part.isLeftover() ? compositionLeftoverOpacity : compositionShade(i)}});
    }
    return list;
}

// Builds the parts from the same arguments as composition(), so the width at an index belongs to
// the entry at that index there. Both must keep using the same list.
QVariantList CursorChatsViews::compositionWidths(double width) const {
    QVariantList list;
    if (!m_model || !m_model->sizes()) return list;
    const auto parts = compositionParts(m_model->sizes()->parts, m_model->sizes()->orphanedBytes, shownLanguage());
    // The namespace is needed because the member of the same name hides the free function.
    for (const double segment : editorchats::compositionWidths(parts, width)) list.append(segment);
    return list;
}

// Heights are in points, but horizontal places are shares of the width, so the view can scale them
// to its own size.
QVariantMap CursorChatsViews::timeline() const {
    const auto lang = shownLanguage();
    const CursorChatOverview* overview = m_model && m_model->overview() ? &*m_model->overview() : nullptr;
    const std::optional<CursorChatSizes> noSizes;
    const ChatFilter filter = m_model ? m_model->filter() : ChatFilter::All;
    const WeeklyBins bins = chatTimeline(overview, m_model ? m_model->sizes() : noSizes,
                                         m_model ? m_model->marked() : std::set<std::string>{}, filter,
                                         std::chrono::system_clock::now());
    // One scale for all bars, so that their heights can be compared with each other.
    const std::int64_t scale = weeklyScale(bins);
    QVariantList bars;
    for (const WeeklyBin& bin : bins) {
        const WeeklyBar bar = weeklyBar(bin, scale, timelineFullBar);
        bars.append(QVariantMap{{"rest", bar.rest}, {"shown", bar.shown}, {"marked", bar.marked}});
    }
    const std::optional<int> days = thresholdDays(filter);
    // A width of 1 turns positions into shares: 91 days give 1 − 13/27 ≈ 0.52, and 30 days give
    // about 0.84. A filter without a day threshold puts its marker at the right edge with no text.
    return QVariantMap{{"title", qt(Texts::timelineTitle(m_model && m_model->sizes(), lang))},
                       {"bars", bars},
                       {"markerShare", days ? weeklyDaysX(1.0, *days) : 1.0},
                       {"markerText", days ? qt(Texts::daysAgo(*days, lang)) : QString()},
                       {"threeMonthsShare", weeklyDaysX(1.0, 13 * 7)},
                       {"oneMonthShare", weeklyDaysX(1.0, 30)}};
}

QVariantList CursorChatsViews::tiles() const {
    QVariantList list;
    for (const ChatFilterTile& tile : chatFilterTiles()) {
        const FilterSummary summary = m_model ? m_model->summary(tile.filter) : FilterSummary{};
        // The symbol is passed with its length, so it need not end in a null character. The bytes
        // text stays empty when the summary has no byte figure.
        list.append(QVariantMap{{"filter", static_cast<int>(tile.filter)},
                                {"title", qt(Texts::tileTitle(tile.filter).in(shownLanguage()))},
                                {"icon", QString::fromLatin1(tile.symbol.data(), static_cast<qsizetype>(tile.symbol.size()))},
                                {"count", summary.count},
                                {"bytesText", summary.bytes ? sizeText(*summary.bytes) : QString()},
                                {"isCurrent", m_model && m_model->filter() == tile.filter}});
    }
    return list;
}

int CursorChatsViews::filter() const { return m_model ? static_cast<int>(m_model->filter()) : 0; }

void CursorChatsViews::setFilter(int filter) {
    // QML passes a plain number, so it is checked against the enum's range before the cast.
    // Unlisted has to remain the last value for this check to cover every filter.
    if (m_model && filter >= 0 && filter <= static_cast<int>(ChatFilter::Unlisted)) m_model->setFilter(static_cast<ChatFilter>(filter));
}

int CursorChatsViews::order() const { return m_model ? static_cast<int>(m_model->order()) : 0; }

void CursorChatsViews::setOrder(int order) {
    // Only the two known orders are passed on; other numbers are ignored.
    if (m_model && (order == 0 || order == 1)) m_model->setOrder(static_cast<ChatOrder>(order));
}

QString CursorChatsViews::caption() const {
    if (!m_model) return {};
    return qt(Texts::caption(m_model->filter(), m_model->summary(m_model->filter()), shownLanguage()));
}

// Without the namespace this name would find the member itself, which takes no arguments.
bool CursorChatsViews::canMarkShown() const { return m_model && editorchats::canMarkShown(m_model->shown()); }

// Searches all conversations of the overview, not just the shown ones. An id that is not there,
// such as one from a row whose conversation has just gone, gives an empty map.
QVariantMap CursorChatsViews::row(const QString& id) const {
    if (!m_model || !m_model->overview()) return {};
    const std::string key = id.toStdString();
    const auto& conversations = m_model->overview()->conversations;
    const auto found = std::find_if(conversations.begin(), conversations.end(),
                                    [&key](const CursorChatConversation& c) { return c.id == key; });
    if (found == conversations.end()) return {};
    const CursorChatConversation& conversation = *found;
    const auto lang = shownLanguage();
    const auto& sizes = m_model->sizes();
    QString measured;
    QString count;
    // Sizes may exist without an entry for this conversation. Its text then stays empty, and so
    // does a message count below 1.
    if (sizes) {
        const auto size = sizes->conversations.find(key);
        if (size != sizes->conversations.end()) measured = sizeText(size->second);
        const auto messages = sizes->messageCounts.find(key);
        if (messages != sizes->messageCounts.end() && messages->second >= 1) count = qt(Texts::rowMessages(messages->second, lang));
    }
    const bool measuring = m_model->measuring().has_value();
    const QString title = qt(conversation.shownTitle(lang));
    const QString subtitle = qt(rowSubtitle(conversation, std::chrono::system_clock::now(), lang));
    // The measuring text appears only while a run is under way and this row has no size yet; a
    // known size stays visible during a new run. The accessible name uses the real size, not that
    // text.
    return QVariantMap{{"id", id},
                       {"title", title},
                       {"subtitle", subtitle},
                       {"sizeText", measured.isEmpty() && measuring ? fixedText("measuringRow") : measured},
                       {"countText", count},
                       {"isSelected", m_model->selectedID() == key},
                       {"isMarked", m_model->marked().contains(key)},
                       {"canMark", conversation.canBeDeleted()},
                       {"markHelp", fixedText(conversation.canBeDeleted() ? "checkHelp" : "projectHelp")},
                       {"accessibleName", title + ", " + subtitle + ", " + measured}};
}

QVariantMap CursorChatsViews::detail() const {
    const std::optional<CursorChatConversation> selected = m_model ? m_model->selectedConversation() : std::nullopt;
    // Without a selection this is the only key, so the views must check it before they read the
    // others.
    if (!selected) return QVariantMap{{"hasSelection", false}};
    const auto lang = shownLanguage();
    QStringList tags;
    for (const std::string& tag : detailTags(*selected, m_model->sizes(), std::chrono::system_clock::now(), lang)) tags.append(qt(tag));
    QVariantList messages;
    for (const CursorChatMessage& message : m_model->messages()) {
        messages.append(QVariantMap{{"id", qt(message.id)},
                                    {"isUser", message.isUser},
                                    {"speaker", fixedText(message.isUser ? "you" : "cursor")},
                                    {"text", qt(shownMessageText(message.text))},
                                    {"toolName", message.toolName ? qt(*message.toolName) : QString()}});
    }
    // The line appears only when messages were left out: 200 loaded of 350 show it, 200 of 200 do
    // not.
    const auto loaded = static_cast<std::int64_t>(m_model->messages().size());
    return QVariantMap{
        {"hasSelection", true},
        {"title", qt(selected->shownTitle(lang))},
        {"summary", selected->summary ? qt(*selected->summary) : QString()},
        {"tags", tags},
        {"project", selected->project ? qt(*selected->project) : QString()},
        {"isLoading", m_model->isLoadingMessages()},
        {"messages", messages},
        {"showingLine", loaded < m_model->messageTotal() ? qt(Texts::showingFirst(loaded, m_model->messageTotal(), lang)) : QString()},
    };
}

// The bar is shown when something is marked, an overview exists and no deletion is running. The
// plan may be missing while the bar is shown; then the size text is a single space, and
// deletionAllowed() is given the empty plan to decide on.
QVariantMap CursorChatsViews::bar() const {
    if (!m_model) return QVariantMap{{"isShown", false}};
    const auto lang = shownLanguage();
    const std::optional<DeletionPlan> plan = m_model->deletionPlan();
    const std::optional<std::string> note = deletionBarNote(m_model->sizes().has_value(), plan, lang);
    return QVariantMap{
        {"isShown", !m_model->marked().empty() && !m_model->deleting() && m_model->overview().has_value()},
        {"chosen", qt(Texts::chosen(static_cast<std::int64_t>(m_model->marked().size()), lang))},
        {"about", plan ? qt(Texts::about(plan->bytes, lang)) : QStringLiteral(" ")},
        {"deleteEnabled", deletionAllowed(plan)},
        {"note", note ? qt(*note) : QString()},
    };
}

// Like the actions below, this changes nothing here and does nothing without a model. The views
// update once the model reports the change.
void CursorChatsViews::select(const QString& id) {
    if (m_model) m_model->setSelectedID(id.toStdString());
}

void CursorChatsViews::toggle(const QString& id) {
    if (m_model) m_model->toggle(id.toStdString());
}

void CursorChatsViews::markShown() {
    if (m_model) m_model->markShown();
}

void CursorChatsViews::clearMarks() {
    // Replaces the whole set of marks with an empty one, including marks on rows the current
    // filter hides.
    if (m_model) m_model->setMarked({});
}

void CursorChatsViews::measure() {
    if (m_model) m_model->measure();
}

void CursorChatsViews::stopMeasuring() {
    if (m_model) m_model->stopMeasuring();
}

}  // namespace sorvi::editorchats
