/*
 * Keeps one tooltip session: show() replaces it under a fresh token, move() and hide() act only
 * for the current token, and token 0 means no tip.
 */
#include "ui-kit/qml/TooltipStore.h"

#include "ui-kit/rules/TooltipPlacement.h"

namespace sorvi::kit {

TooltipStore::TooltipStore(QObject* parent) : QObject(parent) {}

int TooltipStore::show(const QRectF& anchor, double maxWidth, const QString& text, QQmlComponent* tip,
                          const QVariant& tipData) {
    m_token = ++m_nextToken;
    m_anchor = anchor;
    m_maxWidth = maxWidth;
    m_text = text;
    m_tip = tip;
    m_tipData = tipData;
    emit sessionChanged();
    return m_token;
}

void TooltipStore::move(int token, const QRectF& anchor) {
    // After show() has returned 1 and then 2, a move with 1 is ignored. The test for 0 stops a
    // caller without a tip from matching the idle state, and an unchanged anchor causes no signal.
    if (token != 0 && token == m_token && anchor != m_anchor) {
        m_anchor = anchor;
        emit sessionChanged();
    }
}

void TooltipStore::hide(int token) {
    if (token != 0 && token == m_token) {
        hideAll();
    }
}

void TooltipStore::hideAll() {
    if (m_token == 0) {
        return;
    }
    m_token = 0;
    m_text.clear();
    m_tip = nullptr;
    m_tipData = {};
    emit sessionChanged();
}

QPointF TooltipStore::origin(const QRectF& anchor, const QSizeF& tipSize, const QSizeF& hostSize) const {
    // The width limit comes from the current session, while the anchor is the caller's.
    const TipSize size = tooltipEffectiveSize({tipSize.width(), tipSize.height()}, m_maxWidth);
    const TipPoint at = tooltipOrigin({anchor.x(), anchor.y(), anchor.width(), anchor.height()}, size,
                                      {hostSize.width(), hostSize.height()});
    return {at.x, at.y};
}

}  // namespace sorvi::kit
