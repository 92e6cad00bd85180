#pragma once

// Generated photo folders for the page's tools and tests: two groups of similar shots, an old
// and a recent screenshot, a blurred photo and two plain ones, with EXIF dates.
#include <QDateTime>
#include <QImage>

#include <string>
#include <utility>
#include <vector>

#include "plugins/photo-cleanup/testing/PhotoFixtures.h"

namespace sorvi::photocleanup::samples {

inline std::string exifDate(const QDateTime& when) {
    return when.toString(QStringLiteral("yyyy:MM:dd HH:mm:ss")).toStdString();
}

// Writes the sample photos into `folder` (which exists).
inline void writeSampleFolder(const std::string& folder) {
    const auto write = [&](const std::string& name, const QImage& image, const QDateTime& when, const char* format = "jpeg") {
        fixtures::writeImage(folder + "/" + name, image, format);
        fixtures::writeExif(folder + "/" + name, {exifDate(when), std::nullopt, std::nullopt});
    };
    const QDateTime may(QDate(2024, 5, 4), QTime(9, 30, 0));
    const QImage beach = fixtures::makeScene(7);
    write("IMG_1001.jpg", beach, may);
    write("IMG_1002.jpg", fixtures::shiftedVariant(beach, 4, 3), may.addSecs(1));
    write("IMG_1003.jpg", fixtures::brightenedVariant(beach, 20), may.addSecs(2));
    const QDateTime june(QDate(2024, 6, 10), QTime(18, 5, 0));
    const QImage park = fixtures::makeScene(11);
    write("IMG_2001.jpg", park, june);
    write("IMG_2002.jpg", fixtures::noisyVariant(park, 3, 4.0), june.addSecs(1));
    write("Screenshot from 2024-01-02 10-00-00.png", fixtures::makeScene(31), QDateTime(QDate(2024, 1, 2), QTime(10, 0, 0)), "png");
    write("Screenshot from recent.png", fixtures::makeScene(37), QDateTime::currentDateTime().addDays(-2), "png");
    write("IMG_3001.jpg", fixtures::blurredVariant(fixtures::makeScene(41), 6), QDateTime(QDate(2024, 3, 15), QTime(12, 0, 0)));
    write("IMG_4001.jpg", fixtures::makeScene(53), QDateTime(QDate(2024, 2, 20), QTime(8, 0, 0)));
    write("IMG_4002.jpg", fixtures::makeScene(59), QDateTime(QDate(2023, 12, 24), QTime(20, 0, 0)));
}

// Two unrelated, sharp photos: a report without findings.
inline void writePlainFolder(const std::string& folder) {
    fixtures::writeImage(folder + "/IMG_5001.jpg", fixtures::makeScene(61), "jpeg");
    fixtures::writeImage(folder + "/IMG_5002.jpg", fixtures::makeScene(67), "jpeg");
}

}  // namespace sorvi::photocleanup::samples
