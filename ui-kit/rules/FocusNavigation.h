#pragma once

#include <optional>

namespace sorvi::kit {

// The keys that move the keyboard focus inside a group of controls (a grid of cards, a list of
// rows); every other key is Other.
enum class FocusKey { Left, Right, Up, Down, Home, End, Other };

// Where the focus goes inside a group of `count` items laid out in reading order, `columns` to
// a row (1 for a list; less than 1 counts as 1), from the item at `index`. Left and Right step
// to the previous and next item in reading order, across row ends; Up and Down move a whole row,
// and Down from a row above a shorter last row lands on the last item; Home and End take the
// first and last item. Nothing (the key passes on to the rest of the window) at the group's
// ends, for Other, for an index outside the group and for an empty group. Pure.
[[nodiscard]] std::optional<int> focusStep(FocusKey key, int index, int count, int columns) noexcept;

// The scroll offset that shows an item the keyboard focus moved to, scrolling as little as
// possible: unchanged while the item (with `margin` around it) is inside the viewport, else the
// offset that puts its nearer edge at the viewport's edge; an item taller than the viewport
// shows its top. Always within [0, contentHeight - viewport]. Non-finite inputs keep `offset`.
[[nodiscard]] double offsetRevealing(double offset, double viewport, double contentHeight, double itemTop,
                                     double itemHeight, double margin) noexcept;

}  // namespace sorvi::kit
