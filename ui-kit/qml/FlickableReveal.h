#pragma once

class QQuickItem;

namespace sorvi::kit {

// Scrolls every Flickable (list, grid, scrolling page) around the item, innermost first, by as
// little as shows the item with a margin of 12. Main thread only.
void revealInFlickables(QQuickItem& item);

}  // namespace sorvi::kit
