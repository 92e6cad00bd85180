#pragma once

#include <QCache>
#include <QImage>
#include <QMutex>
#include <QQuickAsyncImageProvider>
#include <QString>
#include <memory>

namespace sorvi::kit {

// Review thumbnails of raster pictures, decoded in this process off the main thread: files above
// a size cap or whose declared pixels would pass the allocation limit are refused (the row keeps
// its file-type symbol), pictures are decoded straight at the requested size, upright. Results
// are cached by path, requested size, file size and modification time, bounded by pixel bytes.
// Image ids are percent-encoded absolute paths. Thread-safe.
class ThumbnailProvider : public QQuickAsyncImageProvider {
public:
    ThumbnailProvider();
    ~ThumbnailProvider() override;

    QQuickImageResponse* requestImageResponse(const QString& id, const QSize& requestedSize) override;

    // The picture for a path at `pixels` on its longer side, or a null image when it may not or
    // cannot be decoded. Blocking; for worker threads.
    [[nodiscard]] QImage thumbnail(const QString& path, int pixels);

    // Empties the cache: the page whose rows showed the thumbnails left the screen.
    void release();
    [[nodiscard]] qsizetype cachedCount();

private:
    QMutex m_lock;
    QCache<QString, QImage> m_cache;
};

}  // namespace sorvi::kit
