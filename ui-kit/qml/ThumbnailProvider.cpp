/*
 * Turns an image id from QML into a decoded thumbnail. requestImageResponse() hands back a
 * response at once, and that response queues thumbnail() on the global thread pool and signals
 * when a picture or a null image is ready. Pool threads share one cache, so every access to it
 * holds m_lock.
 */
#include "ui-kit/qml/ThumbnailProvider.h"

#include <QFileInfo>
#include <QImageReader>
#include <QMutexLocker>
#include <QThreadPool>

#include "ui-kit/qml/ImageIds.h"
#include "ui-kit/rules/ImageLimits.h"

namespace sorvi::kit {

namespace {

// Decoded on the thread pool; `finished` may be emitted from any thread.
class ThumbnailResponse : public QQuickImageResponse {
public:
    ThumbnailResponse(ThumbnailProvider& provider, QString path, int pixels) {
        QThreadPool::globalInstance()->start([this, &provider, path = std::move(path), pixels] {
            // Stored before finished() goes out, because the engine asks for the texture or the
            // error text once it has that signal.
            m_image = provider.thumbnail(path, pixels);
            emit finished();
        });
    }

    QQuickTextureFactory* textureFactory() const override {
        return QQuickTextureFactory::textureFactoryForImage(m_image);
    }

    QString errorString() const override {
        return m_image.isNull() ? QStringLiteral("no thumbnail") : QString();
    }

private:
    QImage m_image;
};

}  // namespace

ThumbnailProvider::ThumbnailProvider() { m_cache.setMaxCost(ImageLimits::thumbnailCacheBytes); }

ThumbnailProvider::~ThumbnailProvider() = default;

QQuickImageResponse* ThumbnailProvider::requestImageResponse(const QString& id, const QSize& requestedSize) {
    const QString path = ImageIds::decoded(id);
    // An unset width or height arrives as 0 or less, so 72 is the floor: 40 by 100 gives 100, an
    // unset size gives 72.
    const int pixels = std::max({requestedSize.width(), requestedSize.height(), 72});
    return new ThumbnailResponse(*this, path, pixels);
}

void ThumbnailProvider::release() {
    QMutexLocker locker(&m_lock);
    m_cache.clear();
}

qsizetype ThumbnailProvider::cachedCount() {
    QMutexLocker locker(&m_lock);
    return m_cache.count();
}

QImage ThumbnailProvider::thumbnail(const QString& path, int pixels) {
    const QFileInfo info(path);
    // isFile() also accepts a link to a file, hence the separate link test.
    if (!info.isAbsolute() || !info.isFile() || info.isSymLink()) {
        return {};
    }
    const QString key = QString::fromStdString(ImageLimits::thumbnailKey(
        path.toStdString(), pixels, pixels, info.size(),
        info.lastModified().toMSecsSinceEpoch() * 1'000'000));
    {
        // Held for the lookup only, so decodes run in parallel; the copy is made under the lock
        // because an insert elsewhere could evict the entry.
        QMutexLocker locker(&m_lock);
        if (const QImage* cached = m_cache.object(key)) {
            return *cached;
        }
    }
    QImageReader reader(path);
    reader.setAllocationLimit(ImageLimits::decodeAllocationLimitMegabytes);
    reader.setAutoTransform(true);
    const QSize declared = reader.size();
    if (!ImageLimits::thumbnailDecodable(info.size(), {declared.width(), declared.height()})) {
        return {};
    }
    const PixelSize target = ImageLimits::downsampled({declared.width(), declared.height()}, pixels);
    reader.setScaledSize(QSize(target.width, target.height));
    QImage image = reader.read();
    if (image.isNull()) {
        return {};
    }
    QMutexLocker locker(&m_lock);
    // The cache owns the new QImage and may delete it at once if it is too costly, so the local
    // copy is returned. A 72 by 54 picture at 4 bytes a pixel costs 15552.
    m_cache.insert(key, new QImage(image), std::max<qsizetype>(1, image.sizeInBytes()));
    return image;
}

}  // namespace sorvi::kit
