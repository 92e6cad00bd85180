/*
 * Builds the wording of the Coding Agents page in Chinese and English from values handed in. It
 * keeps no state beyond constant tables: the current time, the language and the cleanup method
 * arrive as arguments, so a caller that wants fresh text has to ask again with fresh ones. Fixed
 * wording comes back as Chinese and English pairs for the caller to resolve, while text that
 * contains figures takes the language and comes back as a finished string. Names, symbols and
 * notes are looked up by enum value, so the order of those tables must follow the order of the
 * enums.
 */
#include "plugins/coding-agents/CodingAgentsPageTexts.h"

#include <chrono>

#include "core/scan-model/EnglishCount.h"
#include "core/scan-model/SizeText.h"
#include "ui-kit/rules/ReviewRowRules.h"

namespace sorvi::codingagentsfeature {

using scan::EnglishCount;

namespace {

using Kind = CodingAgentEntry::Kind;
using State = CodingAgentReport::Agent::State;

// Every text below has just two branches: a language other than English gets the Chinese wording.
bool isEnglish(AppResolvedLanguage language) { return language == AppResolvedLanguage::English; }

// Takes no language, so a size reads the same in both wordings of a sentence.
std::string sizeOf(std::int64_t bytes) { return scan::SizeText::bytes(bytes); }

// `reference` is the moment the age is measured from. Callers pass their own `now`, so texts built
// with the same `now` agree with each other.
std::string relative(Date date, Date reference, AppResolvedLanguage language) {
    // The page's language, not the process's: the text is built for the language asked for.
    return scan::AppDateFormatting::relativeTime(
        date, reference, scan::RelativeUnitsStyle::Short,
        isEnglish(language) ? scan::AppLanguagePreference::English : scan::AppLanguagePreference::Chinese, {});
}

// Index into the three-element bucket tables: 0 suggested, 1 review, 2 kept. The tables are read
// with at(), so a value outside that range throws instead of reading past the end.
std::size_t at(CodingAgentBucket bucket) { return static_cast<std::size_t>(bucket); }

struct KindPresentation {
    std::string_view symbol;
    // Empty for kinds that have no standing explanation; their row then shows just what the entry
    // itself brings.
    std::optional<LocalizedText> note;
};

// Indexed by CodingAgentEntry::Kind.
const std::array<KindPresentation, 12>& kinds() {
    // The array's size is fixed at 12. Inserting or reordering a kind in the enum means moving the
    // row here too, since a shifted row still compiles and would show another kind's symbol and
    // note.
    static const std::array<KindPresentation, 12> table{{
        {"internaldrive", LocalizedText{"用到时会自动重建", "Rebuilt when needed"}},
        {"text.alignleft", LocalizedText{"一天以上的日志", "Logs older than a day"}},
        {"hourglass", LocalizedText{"用完留下的临时文件", "Temporary files left behind"}},
        {"arrow.down.circle", LocalizedText{"用到时会重新下载", "Downloaded again when needed"}},
        {"shippingbox", std::nullopt},
        {"puzzlepiece.extension", std::nullopt},
        {"text.bubble", std::nullopt},
        {"folder.badge.questionmark", std::nullopt},
        {"arrow.triangle.branch", std::nullopt},
        {"archivebox", std::nullopt},
        {"person.crop.circle", std::nullopt},
        {"cylinder.split.1x2", std::nullopt},
    }};
    return table;
}

// The separator goes in only once `out` holds text, so no parts give "" and one part comes back
// unchanged. An empty part at the front leaves no separator behind, but one in the middle does:
// "a", "", "b" gives two separators in a row. Callers therefore push a part only when they have
// something to say.
std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (const std::string& part : parts) {
        if (!out.empty()) out += separator;
        out += part;
    }
    return out;
}

}  // namespace

// The texts that depend on no figure, bucket or cleanup method, as key and wording. In each pair
// the Chinese comes first and the English second; swapping them compiles without complaint. The
// list is built anew on each call, so the caller owns it.
std::vector<std::pair<std::string, LocalizedText>> CodingAgentsPageTexts::fixedTexts() {
    return {
        {"pageTitle", {"编程助手清理", "Coding Agents"}},
        {"pageSubtitle",
         {"清理编程助手攒下的缓存、日志、旧版本和旧对话。设置、登录信息、记忆文件和技能不会动。",
          "Clean the caches, logs, old versions and old conversations coding agents pile up. Settings, sign-ins, "
          "memory files and skills stay."}},
        {"notCleanedYet", {"还没清理过", "Not cleaned yet"}},
        {"scanReadsOnly",
         {"扫描只读取文件夹大小和日期，不会改动文件。", "Scanning reads folder sizes and dates only and changes nothing."}},
        {"progressTitle", {"进度", "Progress"}},
        {"blockedAction", {"扫描", "scan"}},
        {"protectionList", {"保护名单", "Protection List"}},
        {"cleanableTitle", {"可清理", "Cleanable"}},
        {"selectedTitle", {"已选", "Selected"}},
        {"afterwardsTitle", {"清理后约", "Afterwards"}},
        {"clear", {"清空", "Clear"}},
        {"cleanSelected", {"清理所选…", "Clean Selected…"}},
        {"confirmationTitle", {"清理所选的数据？", "Clean the Selected Data?"}},
        {"cancel", {"取消", "Cancel"}},
        {"clean", {"清理", "Clean"}},
        {"rowToggleHint", {"点整行切换选择", "Click the row to toggle selection"}},
        {"lookInside", {"查看内容", "Look Inside"}},
        {"lookInsideHelp",
         {"打开这一项里的对话或会话，逐条选择要删除的内容。", "Open the conversations or sessions this item holds and choose which to delete."}},
    };
}

// The table is a function-local static, so the returned reference stays valid after the call. The
// same holds for the other functions here that return a LocalizedText by reference.
const LocalizedText& CodingAgentsPageTexts::bucketName(CodingAgentBucket bucket) {
    static const std::array<LocalizedText, 3> names{
        {{"建议清理", "Suggested"}, {"需要复核", "Needs Review"}, {"不会清理", "Kept"}}};
    return names.at(at(bucket));
}

std::string_view CodingAgentsPageTexts::bucketSymbol(CodingAgentBucket bucket) {
    static constexpr std::array<std::string_view, 3> symbols{"checkmark.circle", "eye", "lock"};
    return symbols.at(at(bucket));
}

// Only the suggested bucket has two wordings, because only its entries follow the chosen cleanup
// method. The review text promises the Trash whatever `movesToTrash` says, and confirmationMessage
// makes the same promise, so the two have to change together.
const LocalizedText& CodingAgentsPageTexts::bucketDescription(CodingAgentBucket bucket, bool movesToTrash) {
    static const LocalizedText suggestedTrash{
        "缓存、日志、临时文件和旧版本，用到时助手会重新生成。默认勾选，清理后移到回收站。",
        "Caches, logs, temporary files and old versions the agents recreate when needed. Selected by default; they "
        "move to the Trash."};
    static const LocalizedText suggestedPermanent{
        "缓存、日志、临时文件和旧版本，用到时助手会重新生成。默认勾选，清理后直接删除。",
        "Caches, logs, temporary files and old versions the agents recreate when needed. Selected by default; "
        "they're deleted permanently."};
    static const LocalizedText review{
        "旧的对话记录、已卸载助手的残留和没有改动的 worktree。默认不勾选，清理后移到回收站。",
        "Old conversations, what uninstalled agents left and worktrees without changes. Not selected by default; they "
        "move to the Trash."};
    static const LocalizedText kept{"这些只列出来让你知道在哪，Sorvi 不会清理。",
                                    "Listed so you know where they are; Sorvi doesn't clean them."};
    switch (bucket) {
        case CodingAgentBucket::Suggested: return movesToTrash ? suggestedTrash : suggestedPermanent;
        case CodingAgentBucket::Review: return review;
        // Leaves the switch for the shared return below, which also answers for a value that
        // matches no case. Without a default label the compiler can still warn when a bucket is
        // added and not handled.
        case CodingAgentBucket::Kept: break;
    }
    return kept;
}

const LocalizedText& CodingAgentsPageTexts::emptyTitle(CodingAgentBucket bucket) {
    static const std::array<LocalizedText, 3> titles{{{"没有建议清理的数据", "Nothing Suggested"},
                                                      {"没有需要复核的数据", "Nothing to Review"},
                                                      {"没有保留的数据", "Nothing Kept"}}};
    return titles.at(at(bucket));
}

const LocalizedText& CodingAgentsPageTexts::emptySubtitle(CodingAgentBucket bucket) {
    static const std::array<LocalizedText, 3> subtitles{
        {{"可以看看“需要复核”，或者过些天再扫描。", "Check Needs Review, or scan again in a few days."},
         {"没有旧到可以清理的历史记录，也没有残留。", "No history old enough to clean and nothing left behind."},
         {"设置、技能和数据库会显示在这里。", "Settings, skills and databases appear here."}}};
    return subtitles.at(at(bucket));
}

// None gives an empty title rather than a missing one: the page reads "" as no button to show.
const LocalizedText& CodingAgentsPageTexts::selectAllTitle(SelectAllAction action) {
    static const LocalizedText none{"", ""};
    static const LocalizedText selectAll{"全选", "Select All"};
    static const LocalizedText deselectAll{"取消全选", "Deselect All"};
    switch (action) {
        case SelectAllAction::SelectAll: return selectAll;
        case SelectAllAction::DeselectAll: return deselectAll;
        case SelectAllAction::None: break;
    }
    return none;
}

std::string CodingAgentsPageTexts::headlineCaption(std::size_t agents, AppResolvedLanguage language) {
    // The verb is part of the singular and plural forms, so it changes together with the noun: one
    // agent "uses", several "use".
    return isEnglish(language) ? EnglishCount::text(agents, "coding agent uses", "coding agents use")
                               : std::to_string(agents) + " 个编程助手占用";
}

std::optional<std::string> CodingAgentsPageTexts::lastCleanSummary(double lastCleanDate, std::int64_t cleanedBytes,
                                                                   Date now, AppResolvedLanguage language) {
    // Written as a negated comparison so that NaN is turned away along with zero and negative
    // values, since `NaN > 0` is false. Zero therefore means that no clean has been recorded, and
    // the caller gets nullopt rather than a date at the epoch.
    if (!(lastCleanDate > 0)) return std::nullopt;
    // The stored value is seconds since Date's epoch, as a double. The cast to Date's own tick
    // cuts off any fraction that is finer than that tick.
    const Date date(std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(lastCleanDate)));
    const std::string when = relative(date, now, language);
    const std::string size = sizeOf(cleanedBytes);
    return isEnglish(language) ? "Last cleaned " + when + " · freed " + size : "上次清理 " + when + " · 清出 " + size;
}

// A running or installed agent is described by its state alone. The date of last use matters only
// for an agent that is not installed, where it tells how old the leftovers may be, and it is left
// out when unknown.
std::string CodingAgentsPageTexts::stateChip(const CodingAgentReport::Agent& agent, Date now,
                                             AppResolvedLanguage language) {
    switch (agent.state()) {
        case State::Running: return isEnglish(language) ? "Running" : "正在运行";
        case State::Installed: return isEnglish(language) ? "Installed" : "已安装";
        case State::NotInstalled: break;
    }
    if (!agent.lastUsed()) return isEnglish(language) ? "Not installed" : "没有安装";
    const std::string when = relative(*agent.lastUsed(), now, language);
    return isEnglish(language) ? "Not installed · last used " + when : "没有安装 · 上次使用 " + when;
}

// A token that does not change with the language, for code that has to compare states; stateChip
// gives the wording people read.
std::string_view CodingAgentsPageTexts::stateName(CodingAgentReport::Agent::State state) {
    switch (state) {
        case State::Running: return "running";
        case State::Installed: return "installed";
        case State::NotInstalled: break;
    }
    return "notInstalled";
}

std::string_view CodingAgentsPageTexts::kindSymbol(Kind kind) {
    return kinds().at(static_cast<std::size_t>(kind)).symbol;
}

// Returns a copy, with nullopt for kinds without a note, so callers must test it before use, as
// noteLine does.
std::optional<LocalizedText> CodingAgentsPageTexts::kindNote(Kind kind) {
    return kinds().at(static_cast<std::size_t>(kind)).note;
}

// Joins up to two parts with a middle dot. The order differs by case: a kept entry shows its
// detail and then the reason it is kept, while other entries show the history count or the kind's
// note first and the detail last. With no part to show the result is "".
std::string CodingAgentsPageTexts::noteLine(const CodingAgentEntry& entry, std::int64_t retentionDays, Date now,
                                            scan::CleanupDestination method, AppResolvedLanguage language) {
    std::vector<std::string> parts;
    // Tested before the kind, so a kept history entry gives its reason and never a count of what
    // could be cleaned.
    if (entry.handling().isKept()) {
        if (entry.detail()) parts.push_back(entry.detail()->in(language));
        parts.push_back(entry.handling().reason().in(language));
        return joined(parts, " · ");
    }
    if (entry.kind() == Kind::History) {
        // The members the entry's road refuses stay in place (the locked note names them): the
        // row counts them no more than its size does.
        const std::size_t offered = entry.offeredMembers(retentionDays, now, method).size();
        // The members past the retention period that the cleanup method refuses. Both sizes are
        // unsigned, so this relies on the offered members being a subset of those past the period;
        // otherwise the difference would wrap to a huge number.
        const std::size_t staying = entry.members(retentionDays, now).size() - offered;
        const std::string n = std::to_string(retentionDays);
        const std::string days = EnglishCount::text(retentionDays, "day", "days");
        const std::string k = std::to_string(offered);
        // The total leaves out the refused members as well. With 10 members, 6 of them past 30
        // days and 2 of those refused, offered is 4, staying is 2 and the total is 8, so the row
        // says 4 of 8.
        const std::string m = std::to_string(entry.members().size() - staying);
        // Must come before the "None older than" branch. If all 6 old members were refused,
        // offered would be 0, and that branch would wrongly say that nothing is old enough.
        if (offered == 0 && staying > 0) {
            // Every member it would take stays in place: the row's locked note is all it says.
        } else if (offered > 0) {
            parts.push_back(isEnglish(language) ? k + " of " + m + " older than " + days
                                                : "早于 " + n + " 天的 " + k + " 项，共 " + m + " 项");
        } else {
            // Reached only when offered and staying are both 0, so the total here is the full
            // member count.
            parts.push_back(isEnglish(language) ? "None older than " + days + ", " + m + " in all"
                                                : "没有早于 " + n + " 天的，共 " + m + " 项");
        }
    } else if (const auto note = kindNote(entry.kind())) {
        parts.push_back(note->in(language));
    }
    if (entry.detail()) parts.push_back(entry.detail()->in(language));
    return joined(parts, " · ");
}

// `whole` means that the entry itself is locked, and the bare reason is enough. Otherwise the note
// must say what stays behind: a single member is named by its path, several are given as a number,
// such as "3 items stay in place." followed by the reason. With no refused member or no refusal
// the note is "".
std::string CodingAgentsPageTexts::lockedNote(const LockedMembers& locked, bool whole, const std::string& home,
                                              AppResolvedLanguage language) {
    if (locked.count == 0 || !locked.refusal) return {};
    const std::string reason = locked.refusal->text().in(language);
    if (whole) return reason;
    const bool english = isEnglish(language);
    if (locked.count == 1) {
        // `home` is passed in for shortening the path, so this function does not look up the home
        // folder itself.
        const std::string path = kit::ReviewRowRules::abbreviatedPath(locked.firstPath, home);
        return english ? "Stays in place: " + path + ". " + reason + "." : "保留原处：" + path + "。" + reason + "。";
    }
    const std::string count = std::to_string(locked.count);
    return english ? count + " items stay in place. " + reason + "." : count + " 项保留原处。" + reason + "。";
}

// `noteLine` must already be in `language`, because only the title is resolved here.
std::string CodingAgentsPageTexts::rowAccessibilityLabel(const CodingAgentEntry& entry, const std::string& noteLine,
                                                         std::int64_t bytes, AppResolvedLanguage language) {
    return entry.title().in(language) + ", " + noteLine + ", " + sizeOf(bytes);
}

std::string CodingAgentsPageTexts::tileSelected(std::int64_t selected, AppResolvedLanguage language) {
    // Nothing selected gives no text at all, unlike actionBarCount, which would say "0 selected".
    if (selected < 1) return {};
    return isEnglish(language) ? std::to_string(selected) + " selected" : "已选 " + std::to_string(selected);
}

// Just the noun, because a tile holds its count and its unit as separate values. Chinese uses one
// measure word for any count, so only English needs the number.
std::string CodingAgentsPageTexts::tileUnit(std::int64_t count, AppResolvedLanguage language) {
    if (!isEnglish(language)) return "项";
    return EnglishCount::noun(count, "item", "items");
}

std::string CodingAgentsPageTexts::tileAccessibilityLabel(CodingAgentBucket bucket, std::int64_t count,
                                                          std::int64_t bytes, AppResolvedLanguage language) {
    // Spoken as one phrase, so here the number and its unit are joined, unlike in tileUnit.
    const std::string counted = isEnglish(language) ? EnglishCount::text(count, "item", "items") : std::to_string(count) + " 项";
    return bucketName(bucket).in(language) + ", " + counted + ", " + sizeOf(bytes);
}

std::string CodingAgentsPageTexts::actionBarCount(std::int64_t count, AppResolvedLanguage language) {
    return isEnglish(language) ? std::to_string(count) + " selected" : "已选 " + std::to_string(count) + " 项";
}

std::string CodingAgentsPageTexts::actionBarBytes(std::int64_t bytes, AppResolvedLanguage language) {
    return (isEnglish(language) ? "About " : "约 ") + sizeOf(bytes);
}

// Counts the selected entries by bucket and writes one paragraph for each bucket that has some,
// then the closing one. Because it walks the report's entries, an id in the selection that the
// report lacks adds nothing. A null report gives "".
std::string CodingAgentsPageTexts::confirmationMessage(const CodingAgentReport* report,
                                                       const std::set<std::string>& effectiveSelection,
                                                       const EntryFigures& entries, bool movesToTrash,
                                                       AppResolvedLanguage language) {
    if (report == nullptr) return {};
    std::int64_t suggestedCount = 0;
    std::int64_t suggestedBytes = 0;
    std::int64_t reviewCount = 0;
    std::int64_t reviewBytes = 0;
    const auto& list = report->entries();
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (!effectiveSelection.contains(list[i].id())) continue;
        // displayedBytes runs parallel to the report's entries, so both must come from the same
        // report. An entry beyond its end is still counted, with 0 bytes.
        const std::int64_t bytes = i < entries.displayedBytes.size() ? entries.displayedBytes[i] : 0;
        switch (bucketOf(list[i])) {
            case CodingAgentBucket::Suggested: suggestedCount += 1; suggestedBytes += bytes; break;
            case CodingAgentBucket::Review: reviewCount += 1; reviewBytes += bytes; break;
            // Kept entries are never cleaned, so one that turned up in the selection must not
            // raise the figures the person agrees to.
            case CodingAgentBucket::Kept: break;
        }
    }
    const bool english = isEnglish(language);
    std::vector<std::string> paragraphs;
    if (suggestedCount > 0) {
        const std::string n = std::to_string(suggestedCount);
        const std::string items = EnglishCount::text(suggestedCount, "item", "items");
        const std::string s = sizeOf(suggestedBytes);
        // The cleanup method changes only this paragraph. Permanent deletion has to be spelled
        // out, since these items cannot be restored from the Trash.
        if (movesToTrash) {
            paragraphs.push_back(english ? items + " of caches, logs and the like (about " + s +
                                               ") will move to the Trash."
                                         : "缓存、日志等 " + n + " 项（约 " + s + "）会移到回收站。");
        } else {
            paragraphs.push_back(english ? items + " of caches, logs and the like (about " + s +
                                               ") will be deleted permanently; the agents recreate " +
                                               EnglishCount::noun(suggestedCount, "it", "them") + " when needed."
                                         : "缓存、日志等 " + n + " 项（约 " + s + "）会直接删除，用到时助手会重新生成。");
        }
    }
    // Does not look at `movesToTrash`: review items are announced as going to the Trash even when
    // suggested ones are deleted permanently, so one message can contain both outcomes.
    if (reviewCount > 0) {
        const std::string n = std::to_string(reviewCount);
        const std::string s = sizeOf(reviewBytes);
        paragraphs.push_back(english ? EnglishCount::text(reviewCount, "item", "items") +
                                           " of history, leftovers and worktrees (about " + s +
                                           ") will move to the Trash, where you can restore " +
                                           EnglishCount::noun(reviewCount, "it", "them") + "."
                                     : "历史记录、残留和 worktree " + n + " 项（约 " + s + "）会移到回收站，需要时还能找回。");
    }
    // Added without a condition, so for a report that exists the message is never empty, even when
    // neither bucket has a selected entry.
    paragraphs.push_back(english ? "Sorvi checks again that the agents aren't running before it cleans."
                                 : "清理前会再确认助手没在运行。");
    // The empty line between paragraphs comes from the separator, so the paragraphs themselves
    // must not end in a line break.
    return joined(paragraphs, "\n\n");
}

}  // namespace sorvi::codingagentsfeature
