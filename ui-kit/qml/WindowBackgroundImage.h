#pragma once

#include <QImage>
#include <QQuickPaintedItem>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace sorvi::kit {

// The user's window background picture, decoded once off the main thread at most at the pixel
// size of the largest screen, upright, and drawn scaled to fill and centred. The picture is read
// again when the URL or the revision changes; a decode that finishes after a newer one started
// is discarded; a failed read clears the picture. Main thread only.
class WindowBackgroundImage : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(int revision READ revision WRITE setRevision NOTIFY sourceChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged)
    Q_PROPERTY(QSize decodedSize READ decodedSize NOTIFY loadedChanged)

public:
    explicit WindowBackgroundImage(QQuickItem* parent = nullptr);

    [[nodiscard]] QUrl source() const { return m_source; }
    void setSource(const QUrl& source);
    [[nodiscard]] int revision() const noexcept { return m_revision; }
    void setRevision(int revision);
    [[nodiscard]] bool loaded() const { return !m_image.isNull(); }
    [[nodiscard]] QSize decodedSize() const { return m_image.size(); }

    // Decodes `path` with its longer side at most `maxPixels`; null when unreadable or too large.
    [[nodiscard]] static QImage decode(const QString& path, double maxPixels);

    void paint(QPainter* painter) override;

signals:
    void sourceChanged();
    void loadedChanged();

private:
    void reload();

    QUrl m_source;
    int m_revision = 0;
    QImage m_image;
    QString m_loadedKey;
    quint64 m_generation = 0;
};

}  // namespace sorvi::kit
