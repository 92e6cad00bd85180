#pragma once

class QQuickItem;
class QString;

namespace sorvi::kit {

// The first item below `root` (itself included, in tree order) named `name` that is shown (it
// and every item between it and root visible) and that `accepts` takes (any, when null), or
// null. Delegates that repeaters and lists made are found too: they have no object parent.
// Main thread only.
[[nodiscard]] QQuickItem* findShownItem(QQuickItem* root, const QString& name, bool (*accepts)(const QQuickItem&) = nullptr);

}  // namespace sorvi::kit
