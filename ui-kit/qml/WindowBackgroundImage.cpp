/*
 * Shows a local picture as a backdrop that fills the item. A new source or revision leads to
 * reload(), which decodes in the background at a size fitted to the screens, and the result is
 * stored and painted. The generation counter ties each result to the request that started it, so
 * only the latest one is shown.
 */
#include "ui-kit/qml/WindowBackgroundImage.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>
#include <QScreen>
#include <vector>

#include "plugin-kit/Background.h"
#include "ui-kit/rules/ImageLimits.h"

namespace sorvi::kit {

WindowBackgroundImage::WindowBackgroundImage(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptHoverEvents(false);
}

void WindowBackgroundImage::setSource(const QUrl& source) {
    if (source != m_source) {
        m_source = source;
        emit sourceChanged();
        reload();
    }
}

void WindowBackgroundImage::setRevision(int revision) {
    if (revision != m_revision) {
        m_revision = revision;
        emit sourceChanged();
        reload();
    }
}

QImage WindowBackgroundImage::decode(const QString& path, double maxPixels) {
    const QFileInfo info(path);
    // The file size is checked before a reader is opened, so an oversized file costs no decoding.
    if (!info.isFile() || info.size() > ImageLimits::backgroundFileCap) {
        return {};
    }
    QImageReader reader(path);
    reader.setAllocationLimit(ImageLimits::decodeAllocationLimitMegabytes);
    reader.setAutoTransform(true);
    const QSize declared = reader.size();
    const PixelSize target = ImageLimits::downsampled({declared.width(), declared.height()}, maxPixels);
    if (target.width == 0) {
        return {};
    }
    // Has to be set before read(), so that the picture is scaled as part of decoding. The
    // orientation is applied afterwards; it may swap the sides but leaves the longer one as long.
    reader.setScaledSize(QSize(target.width, target.height));
    return reader.read();
}

void WindowBackgroundImage::reload() {
    const QString path = m_source.isLocalFile() ? m_source.toLocalFile() : QString();
    const QString key = QString::fromStdString(ImageLimits::backdropKey(path.toStdString(), m_revision));
    if (key == m_loadedKey) {
        return;
    }
    // Recorded before the decode, so a picture that fails is not tried again until the source or
    // revision changes.
    m_loadedKey = key;
    // Raised before the empty-path branch, so clearing the source also discards a decode still
    // under way.
    const quint64 generation = ++m_generation;
    if (path.isEmpty()) {
        m_image = {};
        emit loadedChanged();
        update();
        return;
    }
    std::vector<ScreenGeometry> screens;
    for (const QScreen* screen : QGuiApplication::screens()) {
        // Screen geometry is in device-independent pixels, so the ratio goes along to allow for
        // physical ones.
        screens.push_back({screen->geometry().width() * 1.0, screen->geometry().height() * 1.0,
                           screen->devicePixelRatio()});
    }
    const double limit = ImageLimits::backdropPixelLimit(screens);
    pluginkit::runInBackground(
        this, [path, limit] { return decode(path, limit); },
        [this, generation](QImage image) {
            if (generation != m_generation) {
                return;  // superseded by a newer picture
            }
            // The old picture stays visible until this point. A failed decode arrives as a null
            // image, and paint() then draws nothing.
            m_image = std::move(image);
            emit loadedChanged();
            update();
        });
}

void WindowBackgroundImage::paint(QPainter* painter) {
    if (m_image.isNull() || width() <= 0 || height() <= 0) {
        return;
    }
    const QSizeF area(width(), height());
    // Scales to cover the area and centres the overhang: 1600 by 900 in an 800 by 800 item becomes
    // about 1422 by 800, drawn from x = -311, and the clip cuts off both sides.
    QSizeF scaled = QSizeF(m_image.size()).scaled(area, Qt::KeepAspectRatioByExpanding);
    const QRectF target((area.width() - scaled.width()) / 2, (area.height() - scaled.height()) / 2, scaled.width(),
                        scaled.height());
    painter->setClipRect(QRectF(QPointF(0, 0), area));
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(target, m_image);
}

}  // namespace sorvi::kit
