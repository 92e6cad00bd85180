/*
 * Turns key presses in a review list into actions and keeps the highlight valid when the rows
 * change. reviewKeyAction changes nothing itself: the caller carries out the returned action, then
 * asks reviewKeyConsumed whether the key stops there. The position is looked up from the
 * identifier on each call, so a highlight whose row is gone acts like no highlight.
 */
#include "ui-kit/rules/ReviewKeyMap.h"

#include <algorithm>
#include <cstddef>

namespace sorvi::kit {

ReviewKeyAction reviewKeyAction(ReviewKey key, unsigned modifiers, std::span<const std::string_view> ids,
                                const std::optional<std::string>& highlighted) {
    using Kind = ReviewKeyAction::Kind;
    if (ids.empty()) {
        return {};
    }
    std::optional<std::size_t> position;
    if (highlighted) {
        const auto it = std::find(ids.begin(), ids.end(), *highlighted);
        if (it != ids.end()) {
            position = static_cast<std::size_t>(it - ids.begin());
        }
    }
    // The whole mask is compared, so an extra modifier counts: Command is 8, but Command with
    // Shift is 9, and Y is then ignored.
    const bool none = modifiers == 0;
    const bool commandOnly = modifiers == static_cast<unsigned>(KeyModifier::Command);
    switch (key) {
    case ReviewKey::Down:
        if (!none) {
            return {};
        }
        // With three rows, position 1 gives min(2, 2) = 2 and position 2 stays at min(3, 2) = 2.
        // The early return for an empty list keeps size() - 1 from wrapping.
        return {Kind::Highlight, std::string(ids[position ? std::min(*position + 1, ids.size() - 1) : 0])};
    case ReviewKey::Up:
        if (!none) {
            return {};
        }
        // The position is unsigned, so it is raised to at least 1 before the subtraction: 2 gives
        // 1, and 0 gives 0 instead of wrapping.
        return {Kind::Highlight, std::string(ids[position ? std::max<std::size_t>(*position, 1) - 1 : ids.size() - 1])};
    case ReviewKey::Space:
        if (!none || !position) {
            return {};
        }
        return {Kind::Toggle, std::string(ids[*position])};
    case ReviewKey::Escape:
        if (!none) {
            return {};
        }
        return {Kind::ClearHighlight, {}};
    case ReviewKey::Y:
        if (!commandOnly || !position) {
            return {};
        }
        return {Kind::Preview, std::string(ids[*position])};
    case ReviewKey::Other:
        break;
    }
    return {};
}

bool reviewKeyConsumed(const ReviewKeyAction& action, PreviewHandler preview) noexcept {
    switch (action.kind) {
    case ReviewKeyAction::Kind::Highlight:
    case ReviewKeyAction::Kind::Toggle:
        return true;
    case ReviewKeyAction::Kind::Preview:
        return preview == PreviewHandler::Present;
    case ReviewKeyAction::Kind::ClearHighlight:
    case ReviewKeyAction::Kind::Ignore:
        return false;
    }
    return false;
}

std::optional<std::string> highlightAfterRowsChanged(std::span<const std::string_view> ids,
                                                     const std::optional<std::string>& highlighted) {
    if (highlighted && std::find(ids.begin(), ids.end(), *highlighted) != ids.end()) {
        return highlighted;
    }
    return std::nullopt;
}

}  // namespace sorvi::kit
