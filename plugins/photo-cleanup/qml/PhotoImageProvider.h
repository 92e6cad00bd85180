#pragma once

#include <QObject>
#include <QQmlParserStatus>
#include <QQuickAsyncImageProvider>
#include <QThreadPool>
#include <QtQml/qqml.h>

namespace sorvi::photocleanup {

// Serves the photos of a Photo Cleanup model to images of the page, read off the main thread
// through the model's preview cache. Addresses are "image://sorvi-photo/<loader>/<pixels>/<id>",
// the id percent-encoded; only photos of the loader's current report are served, and a photo
// that cannot be read is an error (the image's status tells it).
class PhotoImageProvider : public QQuickAsyncImageProvider {
public:
    static constexpr const char* name = "sorvi-photo";

    PhotoImageProvider();
    ~PhotoImageProvider() override;

    QQuickImageResponse* requestImageResponse(const QString& id, const QSize& requestedSize) override;

private:
    QThreadPool m_pool;
};

// Put one in the page: it adds the provider to the page's engine when the engine has none.
class PhotoImages : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT

public:
    using QObject::QObject;
    void classBegin() override;
    void componentComplete() override {}
};

}  // namespace sorvi::photocleanup
