/*
 * Computes keyboard focus moves in a grid and the scroll offset that then reveals the focused
 * item. The two functions share no state; a caller takes the index from focusStep and passes that
 * item's geometry to offsetRevealing.
 */
#include "ui-kit/rules/FocusNavigation.h"

#include <algorithm>
#include <cmath>

namespace sorvi::kit {

std::optional<int> focusStep(FocusKey key, int index, int count, int columns) noexcept {
    if (count <= 0 || index < 0 || index >= count) {
        return std::nullopt;
    }
    const int perRow = std::max(columns, 1);
    const auto inside = [count](int target) -> std::optional<int> {
        if (target < 0 || target >= count) {
            return std::nullopt;
        }
        return target;
    };
    switch (key) {
    case FocusKey::Left:
        return inside(index - 1);
    case FocusKey::Right:
        return inside(index + 1);
    case FocusKey::Up:
        return inside(index - perRow);
    case FocusKey::Down: {
        const int lastRow = (count - 1) / perRow;
        // Compares rows, not indexes: with 5 items in 3 columns, Down from 2 lands on 4, while
        // Down from 3 is already in the last row and gives nothing.
        if (index / perRow >= lastRow) {
            return std::nullopt;
        }
        return std::min(index + perRow, count - 1);
    }
    case FocusKey::Home:
        return index == 0 ? std::nullopt : std::optional<int>(0);
    case FocusKey::End:
        return index == count - 1 ? std::nullopt : std::optional<int>(count - 1);
    case FocusKey::Other:
        break;
    }
    return std::nullopt;
}

double offsetRevealing(double offset, double viewport, double contentHeight, double itemTop, double itemHeight,
                       double margin) noexcept {
    for (const double value : {offset, viewport, contentHeight, itemTop, itemHeight, margin}) {
        if (!std::isfinite(value)) {
            return offset;
        }
    }
    const double top = itemTop - margin;
    const double bottom = itemTop + itemHeight + margin;
    double wanted = offset;
    // Tested first so that an item taller than the viewport aligns its top edge even when its
    // bottom is what sticks out.
    if (top < offset || bottom - top > viewport) {
        wanted = top;
    } else if (bottom > offset + viewport) {
        wanted = bottom - viewport;
    }
    // Content shorter than the viewport gives 0 rather than a negative bound, which std::clamp
    // needs to keep its range in order.
    const double highest = std::max(0.0, contentHeight - viewport);
    return std::clamp(wanted, 0.0, highest);
}

}  // namespace sorvi::kit
