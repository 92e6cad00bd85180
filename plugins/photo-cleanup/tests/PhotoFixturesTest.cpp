/*
 * These tests check the picture generators and file writers that the photo tests build on. Scenes
 * made from a seed are compared in memory, then written to a temporary folder, stamped with EXIF
 * fields and read back through Qt's own reader, so writer and reader are checked against each
 * other. JPEG results are compared by mean grey difference because the format is lossy, while PNG
 * results must match exactly.
 */
#include <gtest/gtest.h>

#include <QImageReader>

#include "platform/testing/TempDir.h"
#include "plugins/photo-cleanup/testing/PhotoFixtures.h"

namespace sorvi::photocleanup::tests {
namespace {

using namespace sorvi::photocleanup::fixtures;

// Mean absolute difference of the grey values of two images of one size.
double meanGreyDifference(const QImage& a, const QImage& b) {
    // Both images must have the same size, since the loops run over the first one's sides and
    // index the second with them; the callers assert equal sizes first.
    const QImage ga = a.convertToFormat(QImage::Format_Grayscale8), gb = b.convertToFormat(QImage::Format_Grayscale8);
    double sum = 0;
    for (int y = 0; y < ga.height(); ++y) {
        for (int x = 0; x < ga.width(); ++x) sum += std::abs(ga.constScanLine(y)[x] - gb.constScanLine(y)[x]);
    }
    return sum / (ga.width() * ga.height());
}

// Applies the EXIF orientation while decoding; without that, a photo stored turned comes back with
// its sides swapped. A failed read gives a null image, which the size checks catch.
QImage readBack(const std::string& path) {
    QImageReader reader(QString::fromStdString(path));
    reader.setAutoTransform(true);
    return reader.read();
}

TEST(PhotoFixturesTest, ScenesAreDeterministicPerSeed) {
    EXPECT_EQ(makeScene(7, 200, 150), makeScene(7, 200, 150));
    EXPECT_NE(makeScene(7, 200, 150), makeScene(8, 200, 150));
    EXPECT_EQ(makeScene(7, 200, 150).size(), QSize(200, 150));
    EXPECT_EQ(noisyVariant(makeScene(3, 64, 64), 5, 8.0), noisyVariant(makeScene(3, 64, 64), 5, 8.0));
    EXPECT_EQ(blurredVariant(makeScene(3, 64, 64), 0), makeScene(3, 64, 64));
    // A shift by (2, 1) moves the content right and down, so pixel (10, 10) now holds what was at
    // (8, 9).
    EXPECT_EQ(shiftedVariant(makeScene(3, 64, 64), 2, 1).pixel(10, 10), makeScene(3, 64, 64).pixel(8, 9));
    // Adding 300 exceeds the channel range, so the value must stop at 255 instead of wrapping
    // round.
    EXPECT_EQ(qRed(brightenedVariant(makeScene(3, 64, 64), 300).pixel(5, 5)), 255);
}

TEST(PhotoFixturesTest, ExifFieldsAreWrittenAndReadBack) {
    const sorvi::testing::TempDir dir("photo-fixtures");
    const QImage scene = makeScene(11, 160, 120);

    const std::string jpeg = dir / "IMG_0001.jpg";
    // The image has to exist before its EXIF is written: writeExif throws for a missing file, as
    // the end of this test shows.
    writeImage(jpeg, storedForOrientation(scene, 6), "jpeg");
    const ExifFields fields{"2021:07:04 09:30:00", "Screenshot", 6};
    writeExif(jpeg, fields);
    EXPECT_EQ(readExif(jpeg), fields);
    // A reader that applies the orientation sees the scene upright.
    const QImage upright = readBack(jpeg);
    ASSERT_EQ(upright.size(), scene.size());
    EXPECT_LT(meanGreyDifference(upright, scene), 4.0);

    const std::string png = dir / "截屏.png";
    writeImage(png, scene, "png");
    writeExif(png, {"2020:01:02 03:04:05", "截屏", std::nullopt});
    EXPECT_EQ(readExif(png), (ExifFields{"2020:01:02 03:04:05", "截屏", std::nullopt}));
    // QImage equality also compares the pixel format, so the scene is converted to the decoded one
    // first.
    EXPECT_EQ(readBack(png), scene.convertToFormat(readBack(png).format()));

    EXPECT_THROW(writeExif(dir / "missing.jpg", fields), std::runtime_error);
}

TEST(PhotoFixturesTest, EveryOrientationReadsBackUpright) {
    const sorvi::testing::TempDir dir("photo-orientation");
    // The sides differ, so a mix-up in orientations 5 to 8, which swap width and height, already
    // fails the size check.
    const QImage scene = makeScene(12, 96, 64);
    for (int orientation = 1; orientation <= 8; ++orientation) {
        const std::string path = dir / ("o" + std::to_string(orientation) + ".jpg");
        writeImage(path, storedForOrientation(scene, orientation), "jpeg", 98);
        writeExif(path, {std::nullopt, std::nullopt, orientation});
        const QImage upright = readBack(path);
        ASSERT_EQ(upright.size(), scene.size()) << orientation;
        EXPECT_LT(meanGreyDifference(upright, scene), 4.0) << orientation;
    }
}

TEST(PhotoFixturesTest, OddFilesAreWhatAPhotoFolderMeets) {
    const sorvi::testing::TempDir dir("photo-odd");
    writeTinyImage(dir / "tiny.png", 63, 500);
    EXPECT_EQ(QImageReader(QString::fromStdString(dir / "tiny.png")).size(), QSize(63, 500));

    writeSvg(dir / "drawing.svg");
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(sorvi::testing::readFileText(dir / "drawing.svg").rfind("<svg", 0), 0u);

    writeIco(dir / "icon.ico");
    QImageReader icon(QString::fromStdString(dir / "icon.ico"));
    EXPECT_EQ(icon.format(), "ico");
    EXPECT_EQ(icon.size(), QSize(32, 32));

    const QImage scene = makeScene(13, 320, 240);
    // Half the size of this file is what the cut file must measure, so both need the same scene
    // and JPEG quality.
    writeImage(dir / "whole.jpg", scene, "jpeg", 90);
    writeTruncatedJpeg(dir / "cut.jpg", scene, 0.5);
    const std::string whole = sorvi::testing::readFileText(dir / "whole.jpg");
    const std::string cut = sorvi::testing::readFileText(dir / "cut.jpg");
    EXPECT_EQ(cut.size(), whole.size() / 2);
    EXPECT_EQ(cut.substr(0, 2), "\xFF\xD8");                  // starts as a JPEG
    EXPECT_NE(cut.substr(cut.size() - 2), "\xFF\xD9");        // and never ends
}

}  // namespace
}  // namespace sorvi::photocleanup::tests
