/*
 * Arranges child items by handing their implicit sizes to the kit's flow rule. Changes to
 * children, spacing or width only request a polish, so several in one frame lead to a single
 * updatePolish(). That pass does all the measuring and placing.
 */
#include "ui-kit/qml/FlowLayout.h"

#include <vector>

#include "ui-kit/rules/FlowLayout.h"

namespace sorvi::kit {

FlowLayout::FlowLayout(QQuickItem* parent) : QQuickItem(parent) {}

void FlowLayout::setSpacing(double spacing) {
    if (spacing != m_spacing) {
        m_spacing = spacing;
        emit spacingChanged();
        polish();
    }
}

void FlowLayout::itemChange(ItemChange change, const ItemChangeData& data) {
    if (change == ItemChildAddedChange && data.item) {
        QQuickItem* child = data.item;
        connect(child, &QQuickItem::implicitWidthChanged, this, &QQuickItem::polish);
        connect(child, &QQuickItem::implicitHeightChanged, this, &QQuickItem::polish);
        connect(child, &QQuickItem::visibleChanged, this, &QQuickItem::polish);
        polish();
    } else if (change == ItemChildRemovedChange && data.item) {
        // Drops the three connections made on adding, so a child that now lives elsewhere no
        // longer triggers a layout here.
        disconnect(data.item, nullptr, this, nullptr);
        polish();
    }
    QQuickItem::itemChange(change, data);
}

void FlowLayout::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // Height has no part in the arrangement, so a change of height alone needs no new pass.
    if (newGeometry.width() != oldGeometry.width()) {
        polish();
    }
}

void FlowLayout::updatePolish() {
    std::vector<QQuickItem*> shown;
    std::vector<FlowSize> sizes;
    for (QQuickItem* child : childItems()) {
        if (child->isVisible()) {
            shown.push_back(child);
            sizes.push_back({child->implicitWidth(), child->implicitHeight()});
        }
    }
    // An unset width of zero is passed on as no width, while a zero set explicitly counts as a
    // real one.
    const std::optional<double> offered = widthValid() || width() > 0 ? std::optional(width()) : std::nullopt;
    const FlowArrangement arrangement = flowLayout(offered, sizes, m_spacing);
    // Origins share their index with shown and sizes; hidden children have no entry and keep their
    // old geometry.
    for (std::size_t i = 0; i < shown.size(); ++i) {
        shown[i]->setPosition({arrangement.origins[i].x, arrangement.origins[i].y});
        shown[i]->setSize({sizes[i].width, sizes[i].height});
    }
    setImplicitSize(arrangement.size.width, arrangement.size.height);
}

}  // namespace sorvi::kit
