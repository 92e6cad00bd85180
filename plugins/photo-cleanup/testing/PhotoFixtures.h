#pragma once

// Generated photos for tests and benchmarks of the photo feature: seeded scenes and the
// variants a camera or an editor makes of one moment, written through Qt's image writer,
// with EXIF fields written by libexiv2, and the odd files a photo folder holds. Nothing is
// downloaded; equal seeds give equal pixels on every machine (the random numbers are our own,
// not the standard library's, whose distributions differ between implementations).
//
// Every function that writes a file throws std::runtime_error when it cannot.

#include <QImage>

#include <cstdint>
#include <optional>
#include <string>

namespace sorvi::photocleanup::fixtures {

// A photo-like scene: a graded sky and ground, large shapes with hard edges, fine texture
// (foliage dots and twigs) and a little sensor grain, all chosen by the seed. RGB32.
[[nodiscard]] QImage makeScene(std::uint32_t seed, int width = 512, int height = 384);

// The scene moved by (dx, dy) pixels as a slightly turned camera sees it: the border left open
// repeats the edge pixels.
[[nodiscard]] QImage shiftedVariant(const QImage& image, int dx, int dy);
// Every channel raised by `delta` (negative darkens), clamped to 0–255.
[[nodiscard]] QImage brightenedVariant(const QImage& image, int delta);
// Gaussian noise of the given standard deviation added to every channel.
[[nodiscard]] QImage noisyVariant(const QImage& image, std::uint32_t seed, double sigma);
// Encoded as JPEG at `quality` (0–100) and decoded again.
[[nodiscard]] QImage recompressedVariant(const QImage& image, int quality);
// A box blur of (2 radius + 1)² pixels, edges repeated; radius 0 leaves the image as it is.
[[nodiscard]] QImage blurredVariant(const QImage& image, int radius);

// The pixels to store so that a reader that applies EXIF `orientation` (1–8) shows `upright`.
[[nodiscard]] QImage storedForOrientation(const QImage& upright, int orientation);

// Writes the image through QImageWriter in `format` ("jpeg", "png", "ico", …); quality applies
// to lossy formats (-1 keeps the writer's default).
void writeImage(const std::string& path, const QImage& image, const char* format, int quality = 92);

// EXIF fields of a photo file. The date is EXIF text ("2021:07:04 09:30:00"), written as
// DateTimeOriginal; the comment is written as UserComment (ASCII, or Unicode when it is not).
struct ExifFields {
    std::optional<std::string> dateTimeOriginal;
    std::optional<std::string> userComment;
    std::optional<int> orientation;

    friend bool operator==(const ExifFields&, const ExifFields&) = default;
};

// Adds the given fields to the EXIF data of an existing JPEG or PNG file (libexiv2).
void writeExif(const std::string& path, const ExifFields& fields);
// The three fields as libexiv2 reads them back (the comment without its charset).
[[nodiscard]] ExifFields readExif(const std::string& path);

// A PNG of the given size, one flat colour: photos below the minimum side.
void writeTinyImage(const std::string& path, int width, int height);
// A small SVG drawing (text), which a photo folder must not take for a photo.
void writeSvg(const std::string& path);
// A 32 × 32 Windows icon written by Qt's ICO writer.
void writeIco(const std::string& path);
// The JPEG of `image` cut to `keptFraction` (0–1) of its bytes: a truncated download.
void writeTruncatedJpeg(const std::string& path, const QImage& image, double keptFraction = 0.5);

// A HEIC file of the image (HEVC through libheif), with the given EXIF fields when any is set.
void writeHeic(const std::string& path, const QImage& image, const ExifFields& exif = {}, int quality = 80);
// A small JPEG whose frame header announces width × height (up to 65,535 each): a file whose
// header asks for far more pixels than its data holds.
void writeJpegAnnouncing(const std::string& path, int width, int height);

}  // namespace sorvi::photocleanup::fixtures
