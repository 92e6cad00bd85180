#pragma once

#include <QObject>

class QQmlEngine;
class QQuickWindow;

namespace sorvi::window {

// Keeps the decoded pictures the window holds to those of the page on screen: when the page area
// shows another page, the review thumbnails of the one that left are dropped (a later visit
// decodes them again). Lives as long as the window, which is its parent.
class PageCaches : public QObject {
    Q_OBJECT

public:
    PageCaches(QQmlEngine& engine, QQuickWindow& window);

private Q_SLOTS:
    void releaseLeftPage();

private:
    QQmlEngine& m_engine;
};

}  // namespace sorvi::window
