/*
 * Converts original dispositions to and from their text names and computes receipt totals by
 * walking the results on each call, with nothing cached.
 */
#include "plugin-kit/FileChanges.h"

#include <array>

namespace sorvi::pluginkit {

namespace {
// Must keep the enum's order, since the enum value is the index: MovedToTrash is 1 and gives
// "movedToTrash".
constexpr std::array<std::string_view, 3> kOriginalDispositionNames{"kept", "movedToTrash", "trashUnavailable"};
}

std::string_view rawValue(OriginalDisposition disposition) noexcept {
    return kOriginalDispositionNames[static_cast<std::size_t>(disposition)];
}

std::optional<OriginalDisposition> originalDispositionFromRaw(std::string_view raw) noexcept {
    for (std::size_t i = 0; i < kOriginalDispositionNames.size(); ++i)
        if (kOriginalDispositionNames[i] == raw) return static_cast<OriginalDisposition>(i);
    return std::nullopt;
}

std::int64_t FileChangeReceipt::succeededCount() const noexcept {
    std::int64_t count = 0;
    for (const auto& r : results)
        if (r.succeeded()) ++count;
    return count;
}

std::int64_t FileChangeReceipt::failedCount() const noexcept {
    // The two counts add up to the number of results: 3 results with 2 succeeded give 1.
    return static_cast<std::int64_t>(results.size()) - succeededCount();
}

std::int64_t FileChangeReceipt::bytesWritten() const noexcept {
    std::int64_t total = 0;
    // A result without a size adds nothing.
    for (const auto& r : results)
        if (r.bytesAfter) total += *r.bytesAfter;
    return total;
}

}  // namespace sorvi::pluginkit
