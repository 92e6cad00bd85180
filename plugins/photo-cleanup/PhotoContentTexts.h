#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/scan-model/AppLocalization.h"
#include "plugins/photo-cleanup/PhotoCleanupState.h"
#include "plugins/photo-cleanup/PhotoItem.h"

namespace sorvi::photocleanup {

using scan::AppResolvedLanguage;
using scan::LocalizedText;

// The texts of the category lists (group cards, month grid, empty state) and of the
// one-by-one review, in both languages. Pure; thread-safe.
struct PhotoContentTexts {
    PhotoContentTexts() = delete;

    // Category lists.
    [[nodiscard]] static const LocalizedText& noneFound();
    [[nodiscard]] static const LocalizedText& noDate();
    // "n 张" / "n photos" under a month title.
    [[nodiscard]] static LocalizedText monthCount(std::size_t photos);
    // "n 张相似" / "n similar".
    [[nodiscard]] static LocalizedText groupTitle(std::size_t photos);
    // "清理 k 张 · s" / "Removing k · s".
    [[nodiscard]] static LocalizedText groupRemoving(std::int64_t count, std::int64_t bytes);
    [[nodiscard]] static const LocalizedText& keepBestOnly();

    // The month a section holds, the year with the month's full name ("December 2026",
    // "2026年12月"); "No Date" without a start. `timeZone`: an IANA id, "" for the system's.
    [[nodiscard]] static std::string monthTitle(const std::optional<Instant>& start, AppResolvedLanguage language,
                                                std::string_view timeZone = {});
    // When a group's best photo was taken: abbreviated date and short time.
    [[nodiscard]] static std::string groupDate(Instant date, AppResolvedLanguage language,
                                               std::string_view timeZone = {});

    // Review.
    // "3 / 10": the photo under review (at most the count) over the count.
    [[nodiscard]] static std::string reviewPosition(std::size_t index, std::size_t count);
    [[nodiscard]] static const LocalizedText& done();
    [[nodiscard]] static const LocalizedText& dragHint();
    // What the last decision did to its group; nothing for a plain one.
    [[nodiscard]] static std::optional<LocalizedText> outcomeNotice(ReviewSession::Outcome outcome);
    [[nodiscard]] static const LocalizedText& bestChip();
    [[nodiscard]] static const LocalizedText& markedChip();
    [[nodiscard]] static const LocalizedText& removeButton();
    [[nodiscard]] static const LocalizedText& undoButton();
    [[nodiscard]] static const LocalizedText& keepButton();
    // A button's title, two spaces and its key ("删除  ←").
    [[nodiscard]] static LocalizedText withKey(const LocalizedText& title, std::string_view key);
    static constexpr std::string_view removeKey = "←";
    static constexpr std::string_view keepKey = "→";
    static constexpr std::string_view undoKey = "Ctrl+Z";
    [[nodiscard]] static const LocalizedText& keepStamp();
    [[nodiscard]] static const LocalizedText& removeStamp();
    [[nodiscard]] static const LocalizedText& allReviewed();
    // The end of a review: how many photos it left marked and about how much they free.
    [[nodiscard]] static LocalizedText reviewSummary(std::int64_t marked, std::int64_t bytes);
    [[nodiscard]] static const LocalizedText& undoLast();
    [[nodiscard]] static const LocalizedText& backToList();
};

}  // namespace sorvi::photocleanup
