#include "app/window/entry/PageCaches.h"

#include <QQmlEngine>
#include <QQuickWindow>

#include "ui-kit/qml/ThumbnailProvider.h"

namespace sorvi::window {

PageCaches::PageCaches(QQmlEngine& engine, QQuickWindow& window) : QObject(&window), m_engine(engine) {
    // The page area says which page it shows; it exists once the window's document is built.
    if (QObject* pageArea = window.findChild<QObject*>(QStringLiteral("pageArea"))) {
        connect(pageArea, SIGNAL(shownPageChanged()), this, SLOT(releaseLeftPage()));
    }
}

void PageCaches::releaseLeftPage() {
    if (auto* thumbnails = dynamic_cast<kit::ThumbnailProvider*>(m_engine.imageProvider(QStringLiteral("sorvi-thumbnail")))) {
        thumbnails->release();
    }
}

}  // namespace sorvi::window
