/*
 * Works out what the page draws from the overview, the measured sizes, the marked ids and the
 * chosen filter. These are free functions that keep no changing state, and their fixed wording
 * comes from CursorChatsViewTexts. Measured sizes may be missing as a whole or for one
 * conversation; sizeOf folds both cases into a null pointer, which the byte figures count as zero
 * and the detail tags leave out. The timeline tells the two apart, because it counts conversations
 * until sizes exist.
 */
#include "plugins/editor-chats/CursorChatsViewValues.h"

#include <algorithm>
#include <array>
#include <chrono>

#include "core/coding-agents/AgentText.h"
#include "core/scan-model/SizeText.h"
#include "platform/Paths.h"
#include "plugins/editor-chats/CursorChatsViewTexts.h"

namespace sorvi::editorchats {

namespace {

using Texts = CursorChatsViewTexts;

std::string joinedWithDots(const std::vector<std::string>& parts) {
    std::string text;
    for (const std::string& part : parts) text += (text.empty() ? "" : " · ") + part;
    return text;
}

// The language here comes from the app's standard sources on each call, not from the caller's
// language argument.
std::string relativeTo(CursorChatTime date, CursorChatTime now) {
    const scan::LanguageSources sources = scan::AppLocalization::standardSources();
    return scan::AppDateFormatting::relativeTime(date, now, scan::RelativeUnitsStyle::Short, sources.preference(),
                                                 sources.preferredLanguages());
}

// The pointer refers into the caller's map, so it must not outlive sizes or a change to that map.
const std::int64_t* sizeOf(const std::optional<CursorChatSizes>& sizes, const std::string& id) {
    if (!sizes) return nullptr;
    const auto found = sizes->conversations.find(id);
    return found == sizes->conversations.end() ? nullptr : &found->second;
}

}  // namespace

std::int64_t markedBytes(const std::optional<CursorChatSizes>& sizes, const std::set<std::string>& marked) {
    std::int64_t total = 0;
    for (const std::string& id : marked) {
        if (const std::int64_t* bytes = sizeOf(sizes, id)) total += *bytes;
    }
    return total;
}

std::int64_t bytesAfterwards(const CursorChatOverview* overview, const std::optional<CursorChatSizes>& sizes,
                             const std::set<std::string>& marked) {
    const std::int64_t file = overview ? overview->fileBytes : 0;
    // Without an overview the file counts as 0, so marked bytes would make the difference
    // negative. Likewise, a file of 500 with 700 marked gives 0.
    return std::max<std::int64_t>(file - markedBytes(sizes, marked), 0);
}

std::vector<CompositionPart> compositionParts(const std::map<CursorChatPart, std::int64_t>& parts, std::int64_t orphanedBytes,
                                              AppResolvedLanguage language) {
    std::vector<CompositionPart> list;
    for (const CursorChatPart kind : codingagents::allCursorChatParts) {
        const auto found = parts.find(kind);
        if (found == parts.end() || found->second < compositionMinimumBytes) continue;
        list.push_back({kind, Texts::partTitle(kind).in(language), found->second, Texts::partHelp(kind).in(language)});
    }
    // The loop above follows allCursorChatParts, and a stable sort keeps that order between equal
    // sizes. The leftover is appended after sorting, so it stays last even when it is the largest.
    std::stable_sort(list.begin(), list.end(), [](const CompositionPart& a, const CompositionPart& b) { return a.bytes > b.bytes; });
    if (orphanedBytes >= compositionMinimumBytes) {
        list.push_back({std::nullopt, Texts::leftoverTitle().in(language), orphanedBytes, Texts::leftoverHelp().in(language)});
    }
    return list;
}

double compositionShade(std::size_t position) noexcept {
    static constexpr std::array<double, 6> shades{1.0, 0.72, 0.52, 0.38, 0.27, 0.19};
    // Positions past the table reuse its last shade: position 9 becomes index 5, which is 0.19.
    return shades[std::min(position, shades.size() - 1)];
}

std::vector<double> compositionWidths(const std::vector<CompositionPart>& parts, double width) {
    std::int64_t total = 0;
    for (const CompositionPart& part : parts) total += part.bytes;
    // At least 1, so sizes that are all zero don't divide by zero.
    const double divisor = static_cast<double>(std::max<std::int64_t>(total, 1));
    // One gap is taken off per segment, the last included. With width 103 and sizes of 3,000,000
    // and 1,000,000, 103 - 2 * 1.5 leaves 100, shared as 75 and 25.
    const double usable = width - compositionGap * static_cast<double>(parts.size());
    std::vector<double> widths;
    widths.reserve(parts.size());
    for (const CompositionPart& part : parts) {
        // The minimum is applied after sharing, so raised slivers can make the widths add up to
        // more than the usable space.
        widths.push_back(std::max(2.0, usable * static_cast<double>(part.bytes) / divisor));
    }
    return widths;
}

WeeklyBins chatTimeline(const CursorChatOverview* overview, const std::optional<CursorChatSizes>& sizes,
                        const std::set<std::string>& marked, ChatFilter filter, CursorChatTime now) {
    WeeklyBins bins{};
    if (overview == nullptr) return bins;
    for (const CursorChatConversation& conversation : overview->conversations) {
        std::int64_t weight = 1;
        if (sizes) {
            const std::int64_t* bytes = sizeOf(sizes, conversation.id);
            // Once sizes exist the weights are bytes, so a missing entry gets 0; a 1 would mix a
            // count into them.
            weight = bytes ? *bytes : 0;
        }
        std::optional<double> age;
        if (const std::optional<CursorChatTime> date = conversation.date()) {
            age = std::chrono::duration<double>(now - *date).count();
        }
        // An undated conversation passes an empty age, and weeklyBinIndex chooses its bin. The
        // index is used unchecked, so it must lie within WeeklyBins.
        WeeklyBin& bin = bins[static_cast<std::size_t>(weeklyBinIndex(age))];
        // Each conversation adds to exactly one share of its bin, so nothing is counted twice.
        // Marks are tested first, so a marked conversation that also matches the filter counts as
        // marked.
        if (marked.contains(conversation.id)) {
            bin.marked += weight;
        } else if (filter != ChatFilter::All && filterIncludes(filter, conversation, now)) {
            bin.shown += weight;
        } else {
            bin.rest += weight;
        }
    }
    return bins;
}

std::optional<int> thresholdDays(ChatFilter filter) noexcept {
    switch (filter) {
    case ChatFilter::OlderThan30: return 30;
    case ChatFilter::OlderThan90: return 90;
    default: return std::nullopt;
    }
}

const std::vector<ChatFilterTile>& chatFilterTiles() {
    static const std::vector<ChatFilterTile> tiles{
        {ChatFilter::All, "tray.full"},
        {ChatFilter::OlderThan30, "calendar"},
        {ChatFilter::OlderThan90, "calendar.badge.clock"},
        {ChatFilter::Archived, "archivebox"},
        {ChatFilter::Unlisted, "eye.slash"},
    };
    return tiles;
}

// Parts that don't apply add nothing, separator included: a listed, undated, archived conversation
// in folder "web" with two sub-agents reads "web · Archived · 2 subagents" in English.
std::string rowSubtitle(const CursorChatConversation& conversation, CursorChatTime now, AppResolvedLanguage language) {
    std::vector<std::string> parts;
    if (conversation.project) parts.emplace_back(platform::lastPathComponent(*conversation.project));
    if (const std::optional<CursorChatTime> date = conversation.date()) parts.push_back(relativeTo(*date, now));
    if (conversation.isArchived) parts.push_back(Texts::fixed("archived").in(language));
    if (conversation.listing == CursorChatListing::None) parts.push_back(Texts::fixed("notInCursor").in(language));
    if (!conversation.subagentIDs.empty()) {
        parts.push_back(Texts::subagents(static_cast<std::int64_t>(conversation.subagentIDs.size()), language));
    }
    return joinedWithDots(parts);
}

bool canMarkShown(const std::vector<CursorChatConversation>& shown) {
    return std::any_of(shown.begin(), shown.end(), [](const CursorChatConversation& c) { return c.canBeDeleted(); });
}

std::string shownMessageText(std::string_view text) {
    return codingagents::AgentText::shortened(text, messageCharacterLimit);
}

std::vector<std::string> detailTags(const CursorChatConversation& conversation, const std::optional<CursorChatSizes>& sizes,
                                    CursorChatTime now, AppResolvedLanguage language) {
    std::vector<std::string> tags;
    // Size and message count are looked up separately, so one tag can appear without the other.
    if (const std::int64_t* bytes = sizeOf(sizes, conversation.id)) tags.push_back(scan::SizeText::bytes(*bytes));
    if (sizes) {
        const auto count = sizes->messageCounts.find(conversation.id);
        if (count != sizes->messageCounts.end()) tags.push_back(Texts::detailMessages(count->second, language));
    }
    if (conversation.lastUpdatedAt) tags.push_back(Texts::lastUsed(relativeTo(*conversation.lastUpdatedAt, now), language));
    if (conversation.createdAt) tags.push_back(Texts::created(*conversation.createdAt, language));
    if (!conversation.subagentIDs.empty()) {
        tags.push_back(Texts::subagents(static_cast<std::int64_t>(conversation.subagentIDs.size()), language));
    }
    if (conversation.isArchived) tags.push_back(Texts::fixed("archived").in(language));
    if (conversation.listing == CursorChatListing::None) tags.push_back(Texts::fixed("notInCursor").in(language));
    return tags;
}

bool deletionAllowed(const std::optional<DeletionPlan>& plan) {
    // The plan test comes first because the rest dereferences it. Room exactly equal to the need
    // is enough.
    return plan && plan->availableBytes >= plan->neededBytes && !plan->cursorIsRunning && !plan->isProtected &&
           !plan->groups.empty();
}

std::optional<std::string> deletionBarNote(bool hasSizes, const std::optional<DeletionPlan>& plan, AppResolvedLanguage language) {
    if (!hasSizes) return Texts::fixed("measureFirst").in(language);
    if (plan) return plan->blocker();
    return std::nullopt;
}

const kit::SpringCurve* overviewSpring(const OverviewChange& change) noexcept {
    // Optionals compare by presence too, so an overview appearing or vanishing counts as a file
    // size change, while none on both sides does not.
    if (change.fileBytesBefore != change.fileBytesAfter) return &fileSizeSpring;
    if (change.filter) return &filterSpring;
    if (change.marks) return &marksSpring;
    return nullptr;
}

}  // namespace sorvi::editorchats
