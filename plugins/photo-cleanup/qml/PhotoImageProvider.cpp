/*
 * Turns an image address into a preview read that runs off the calling thread.
 * requestImageResponse checks the address, then pairs a PreviewResponse, returned at once, with a
 * PreviewRead queued on the provider's own pool. The read's result travels back through a queued
 * signal, and the response then reports either a texture or an error. PhotoImages installs the
 * provider in a QML engine.
 */
#include "PhotoImageProvider.h"

#include <QQmlEngine>
#include <QRunnable>

#include "plugins/photo-cleanup/PhotoThumbnailLoader.h"
#include "ui-kit/qml/ImageIds.h"

namespace sorvi::photocleanup {

namespace {

// Reads one preview on the pool and hands it to its response on the response's thread; a
// response gone meanwhile (the image left the screen) drops the connection and the result.
class PreviewRead : public QObject, public QRunnable {
    Q_OBJECT

public:
    PreviewRead(int loader, std::int64_t pixels, std::string id) : m_loader(loader), m_pixels(pixels), m_id(std::move(id)) {}

    void run() override {
        QImage image;
        if (const auto loader = PhotoThumbnailLoader::published(m_loader))
            if (auto preview = loader->previewOfKnown(m_id, m_pixels)) image = std::move(preview->image);
        // Sent even when the image is null, since the response finishes only once it is told
        // something; a null image becomes its error.
        Q_EMIT read(image);
    }

Q_SIGNALS:
    void read(const QImage& image);

private:
    int m_loader;
    std::int64_t m_pixels;
    std::string m_id;
};

class PreviewResponse : public QQuickImageResponse {
public:
    void take(const QImage& image) {
        m_image = image;
        m_done = true;
        Q_EMIT finished();
    }
    void fail() {
        m_done = true;
        Q_EMIT finished();
    }
    [[nodiscard]] QQuickTextureFactory* textureFactory() const override {
        return m_image.isNull() ? nullptr : QQuickTextureFactory::textureFactoryForImage(m_image);
    }
    [[nodiscard]] QString errorString() const override {
        // Empty until the response is done, so a read still under way does not look like a
        // failure.
        return m_done && m_image.isNull() ? QStringLiteral("no preview") : QString();
    }

private:
    QImage m_image;
    bool m_done = false;
};

}  // namespace

PhotoImageProvider::PhotoImageProvider() {
    // Full-size photos are decoded here: a few at a time.
    m_pool.setMaxThreadCount(4);
}

PhotoImageProvider::~PhotoImageProvider() { m_pool.waitForDone(); }

QQuickImageResponse* PhotoImageProvider::requestImageResponse(const QString& id, const QSize&) {
    auto* response = new PreviewResponse();
    const auto parts = id.split(QLatin1Char('/'));
    bool loaderOk = false;
    bool pixelsOk = false;
    const int loader = parts.size() == 3 ? parts[0].toInt(&loaderOk) : 0;
    const int pixels = parts.size() == 3 ? parts[1].toInt(&pixelsOk) : 0;
    // Both flags stay false unless there are exactly three parts, so parts[2] below exists.
    // "3/0/x" and "3/9000/x" fail on the size.
    if (!loaderOk || !pixelsOk || pixels <= 0 || pixels > 8192) {
        response->fail();
        return response;
    }
    const QString photoId = kit::ImageIds::decoded(parts[2]);
    auto* read = new PreviewRead(loader, pixels, photoId.toStdString());
    // Connected before the start, or a quick read could emit with nobody listening.
    QObject::connect(read, &PreviewRead::read, response, &PreviewResponse::take, Qt::QueuedConnection);
    m_pool.start(read);
    return response;
}

void PhotoImages::classBegin() {
    QQmlEngine* engine = qmlEngine(this);
    // Several PhotoImages in one engine share one provider, which the engine then owns.
    if (engine != nullptr && engine->imageProvider(QString::fromLatin1(PhotoImageProvider::name)) == nullptr)
        engine->addImageProvider(QString::fromLatin1(PhotoImageProvider::name), new PhotoImageProvider());
}

}  // namespace sorvi::photocleanup

#include "PhotoImageProvider.moc"
