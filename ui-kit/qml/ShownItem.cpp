/*
 * Searches a Qt Quick item tree depth first, testing an item before its children and stopping at
 * the first match.
 */
#include "ui-kit/qml/ShownItem.h"

#include <QQuickItem>
#include <QString>

namespace sorvi::kit {

QQuickItem* findShownItem(QQuickItem* root, const QString& name, bool (*accepts)(const QQuickItem&)) {
    // A hidden item ends the search of its whole subtree, visible matches inside it included.
    if (root == nullptr || !root->isVisible()) {
        return nullptr;
    }
    if (root->objectName() == name && (accepts == nullptr || accepts(*root))) {
        return root;
    }
    const auto children = root->childItems();
    for (QQuickItem* child : children) {
        if (QQuickItem* found = findShownItem(child, name, accepts)) {
            return found;
        }
    }
    return nullptr;
}

}  // namespace sorvi::kit
