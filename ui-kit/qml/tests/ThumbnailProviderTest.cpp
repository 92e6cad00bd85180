/*
 * Checks against a real picture on disk that thumbnails are scaled, kept once for each path and
 * size, dropped by release, and null for a missing file.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>

#include "ui-kit/qml/ThumbnailProvider.h"

namespace sorvi::kit {
namespace {

TEST(ThumbnailProviderTest, CachesDecodedThumbnailsUntilReleased) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("picture.png"));
    QImage picture(400, 200, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    ASSERT_TRUE(picture.save(path));

    ThumbnailProvider provider;
    const QImage first = provider.thumbnail(path, 100);
    ASSERT_FALSE(first.isNull());
    // The longer side is brought to 100 and the ratio kept: 400 x 200 becomes 100 x 50.
    EXPECT_EQ(first.size(), QSize(100, 50));
    EXPECT_EQ(provider.cachedCount(), 1);
    (void)provider.thumbnail(path, 100);
    EXPECT_EQ(provider.cachedCount(), 1) << "the same picture at the same size is kept once";

    provider.release();
    // Release empties the cache but leaves the provider usable, as the next request shows.
    EXPECT_EQ(provider.cachedCount(), 0);
    EXPECT_EQ(provider.thumbnail(path, 100).size(), QSize(100, 50)) << "decoded again after a release";
    EXPECT_TRUE(provider.thumbnail(folder.filePath(QStringLiteral("missing.png")), 100).isNull());
}

}  // namespace
}  // namespace sorvi::kit
