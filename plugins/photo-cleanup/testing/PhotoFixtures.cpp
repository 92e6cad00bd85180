/*
 * Builds test photos in memory and writes them, along with awkward files, to disk. makeScene draws
 * a picture from a seeded SceneRandom, and the variant functions derive changed copies from it
 * without touching their input. The writers pass images to Qt, libexiv2 or libheif, and turn the
 * failures they detect into exceptions. A JPEG encoded in memory by encodedJpeg serves the
 * recompressed, the truncated and the falsely announced pictures alike. writeExif works on a file
 * that exists, so the image has to be written first.
 */
#include "plugins/photo-cleanup/testing/PhotoFixtures.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>
#include <QPolygon>
#include <QTransform>

// libexiv2 0.27 still names std::auto_ptr in its headers and handles.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>
#pragma GCC diagnostic pop

#include <libheif/heif.h>

#include <algorithm>
#include <array>
#include <memory>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <vector>

#include "platform/testing/TempDir.h"

namespace sorvi::photocleanup::fixtures {

namespace {

// Each step can be undone (a xor with a shifted copy, a product with an odd number), so different
// inputs never give the same output. Changing a constant changes the scene of practically every
// seed.
std::uint64_t splitMixFinal(std::uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// splitmix64: small, fast and the same everywhere. The seed is mixed first: stepping the
// state by the increment from nearby raw seeds would give shifted copies of one sequence.
class SceneRandom {
public:
    explicit SceneRandom(std::uint64_t seed) : m_state(splitMixFinal(seed + 0x2545F4914F6CDD1Dull)) {}

    // Steps the state first and mixes a copy of it; the sum wraps at 64 bits, which is well
    // defined for unsigned numbers.
    std::uint64_t next() { return splitMixFinal(m_state += 0x9E3779B97F4A7C15ull); }
    // In [0, 1).
    double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
    // In [low, high].
    int range(int low, int high) { return low + static_cast<int>(next() % static_cast<std::uint64_t>(high - low + 1)); }
    // The Box–Muller transform: two uniform numbers make one normal value of mean 0 and deviation
    // 1. uniform() can return 0 but not 1, so 1 - uniform() lies in (0, 1] and the logarithm stays
    // finite.
    double gaussian() {
        const double u = 1.0 - uniform();
        const double v = uniform();
        return std::sqrt(-2.0 * std::log(u)) * std::cos(2.0 * std::numbers::pi * v);
    }
    QColor colour() { return QColor(range(0, 255), range(0, 255), range(0, 255)); }

private:
    std::uint64_t m_state;
};

// Rounds before it clamps: 254.6 becomes 255, 300.2 becomes 255 and -3.0 becomes 0.
int clampChannel(double value) { return std::clamp(static_cast<int>(std::lround(value)), 0, 255); }

// Linear blend, a at t = 0 and b at t = 1. Red 100 and 200 at t = 0.25 give 125.
QColor mixed(const QColor& a, const QColor& b, double t) {
    return QColor(clampChannel(a.red() + (b.red() - a.red()) * t), clampChannel(a.green() + (b.green() - a.green()) * t),
                  clampChannel(a.blue() + (b.blue() - a.blue()) * t));
}

// Draws a separate offset for each channel, so the hue moves as well as the brightness. A channel
// of 250 moved by +20 stops at 255.
QColor near(SceneRandom& random, const QColor& base, int spread) {
    return QColor(std::clamp(base.red() + random.range(-spread, spread), 0, 255),
                  std::clamp(base.green() + random.range(-spread, spread), 0, 255),
                  std::clamp(base.blue() + random.range(-spread, spread), 0, 255));
}

// Per-pixel channel transform on an RGB32 copy.
template <typename Function>
QImage mapChannels(const QImage& image, Function function) {
    // The converted image may still share its pixels with the input; the non-const scanLine below
    // detaches it, so the caller's image keeps its values.
    QImage out = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const QRgb p = line[x];
            // qRgb keeps only the low 8 bits of a channel, so the function has to return 0 to 255
            // itself: 256 would turn into 0.
            line[x] = qRgb(function(qRed(p)), function(qGreen(p)), function(qBlue(p)));
        }
    }
    return out;
}

// One pass of a box blur along rows (horizontal) or columns, edges repeated.
QImage boxPass(const QImage& image, int radius, bool horizontal) {
    // Written to a second image because the window still reads source pixels that lie behind the
    // current position.
    QImage out(image.size(), QImage::Format_RGB32);
    const int width = image.width();
    const int height = image.height();
    const int lines = horizontal ? height : width;
    const int length = horizontal ? width : height;
    const int taps = 2 * radius + 1;
    // Reads position k of a line, whether that line is a row or a column, so one loop serves both
    // directions. Positions beyond an end give the end pixel.
    auto at = [&](int line, int k) {
        k = std::clamp(k, 0, length - 1);
        return horizontal ? image.pixel(k, line) : image.pixel(line, k);
    };
    for (int line = 0; line < lines; ++line) {
        // Sums the window around position 0. With radius 2 it covers -2 to 2, and the first pixel
        // counts three times because the edge repeats.
        int r = 0, g = 0, b = 0;
        for (int k = -radius; k <= radius; ++k) {
            const QRgb p = at(line, k);
            r += qRed(p), g += qGreen(p), b += qBlue(p);
        }
        for (int k = 0; k < length; ++k) {
            // Adding half the divisor rounds to nearest instead of down: with 5 taps a sum of 13
            // gives (13 + 2) / 5 = 3, where 13 / 5 would give 2.
            const QRgb value = qRgb((r + taps / 2) / taps, (g + taps / 2) / taps, (b + taps / 2) / taps);
            if (horizontal) {
                out.setPixel(k, line, value);
            } else {
                out.setPixel(line, k, value);
            }
            // Slides the window from k to k + 1 by dropping one pixel and adding one, so the work
            // per pixel does not grow with the radius. Both reads clamp in the same way as the
            // first sum, which keeps the running sums exact at the edges.
            const QRgb leaving = at(line, k - radius);
            const QRgb entering = at(line, k + radius + 1);
            r += qRed(entering) - qRed(leaving);
            g += qGreen(entering) - qGreen(leaving);
            b += qBlue(entering) - qBlue(leaving);
        }
    }
    return out;
}

// Encodes into memory so that callers can decode, cut or patch the bytes before anything reaches a
// file. The buffer writes straight into bytes, which therefore has to outlive it.
QByteArray encodedJpeg(const QImage& image, int quality) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    if (!writer.write(image)) throw std::runtime_error("cannot encode JPEG: " + writer.errorString().toStdString());
    return bytes;
}

// A bush: an oval of one colour covered in leaves and twigs of nearby colours.
void drawFoliage(QPainter& painter, SceneRandom& random, const QRect& area) {
    const QColor base = random.colour();
    painter.setPen(Qt::NoPen);
    painter.setBrush(base);
    painter.drawEllipse(area);
    // A point inside the oval, a little in from its rim.
    const auto inside = [&] {
        const double angle = 2.0 * std::numbers::pi * random.uniform();
        // The square root spreads the points evenly over the area; without it they would crowd at
        // the centre. The factor 0.9 keeps them off the rim: a draw of 0.25 lands at 0.45 of the
        // way out.
        const double radius = 0.9 * std::sqrt(random.uniform());
        return QPoint(area.center().x() + static_cast<int>(radius * std::cos(angle) * area.width() / 2),
                      area.center().y() + static_cast<int>(radius * std::sin(angle) * area.height() / 2));
    };
    // One dot for every 50 pixels of the bounding box: an area of 100 × 80 gets 160 dots.
    const int dots = area.width() * area.height() / 50;
    for (int k = 0; k < dots; ++k) {
        const int size = random.range(1, 3);
        const QPoint at = inside();
        painter.fillRect(at.x(), at.y(), size, size, near(random, base, 45));
    }
    // The twigs, one for every four pixels of width. This leaves a pen set on the painter, which
    // is why the pen is cleared at the start of each bush.
    for (int k = 0; k < area.width() / 4; ++k) {
        painter.setPen(QPen(near(random, base, 60), 1));
        const QPoint from = inside();
        painter.drawLine(from, from + QPoint(random.range(-8, 8), random.range(-8, 8)));
    }
}

}  // namespace

QImage makeScene(std::uint32_t seed, int width, int height) {
    // Every choice below takes numbers from this one sequence, so adding, removing or moving a
    // draw changes what the same seed shows from there on.
    SceneRandom random(seed);
    QImage image(width, height, QImage::Format_RGB32);

    // The light: sky over ground split at a chosen horizon, a gradient at a chosen angle, or a
    // glow around a chosen point.
    // The light varies less than the things in it, as in most photos: the shapes decide the
    // picture's layout.
    const QColor first = random.colour();
    const QColor second = near(random, first, 60), third = near(random, first, 60), fourth = near(random, first, 60);
    const int layout = random.range(0, 2);
    // Lies in [0.25, 0.75), so neither part is empty and the divisions by horizon and 1 - horizon
    // below cannot meet zero. It is drawn for all layouts, as are the angle and the centre.
    const double horizon = 0.25 + 0.5 * random.uniform();
    const double angle = 2.0 * std::numbers::pi * random.uniform();
    const double centreX = random.uniform(), centreY = random.uniform();
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        const double v = static_cast<double>(y) / height;
        for (int x = 0; x < width; ++x) {
            const double u = static_cast<double>(x) / width;
            QColor colour;
            if (layout == 0) {
                colour = v < horizon ? mixed(first, second, v / horizon) : mixed(third, fourth, (v - horizon) / (1.0 - horizon));
            } else if (layout == 1) {
                // t is 0.5 in the middle of the picture and runs along the chosen angle. At 45°
                // the far corner reaches about 0.5 + 0.7 × 0.707 = 0.995, so the ramp from first
                // over second to third nearly fills the frame.
                const double t = 0.5 + 0.7 * ((u - 0.5) * std::cos(angle) + (v - 0.5) * std::sin(angle));
                colour = t < 0.5 ? mixed(first, second, std::clamp(2 * t, 0.0, 1.0)) : mixed(second, third, std::clamp(2 * t - 1, 0.0, 1.0));
            } else {
                // Reaches 1 at a distance of 0.625 from the centre of the glow; farther out the
                // fourth colour stays flat.
                const double t = std::min(1.0, std::hypot(u - centreX, v - centreY) * 1.6);
                colour = mixed(first, fourth, t);
            }
            line[x] = colour.rgb();
        }
    }

    QPainter painter(&image);
    // Without smoothing the shapes keep hard edges, with no blended pixels along them.
    painter.setRenderHint(QPainter::Antialiasing, false);
    const int shapes = random.range(8, 14);
    for (int k = 0; k < shapes; ++k) {
        const int w = random.range(width / 6, width * 3 / 5);
        const int h = random.range(height / 6, height * 3 / 5);
        // A shape may hang over an edge by about a third of its size. With width 512 and w = 300,
        // x runs from -100 to 312, which leaves at least 200 columns in view.
        const QRect box(random.range(-w / 3, width - 2 * w / 3), random.range(-h / 3, height - 2 * h / 3), w, h);
        painter.setPen(Qt::NoPen);
        painter.setBrush(random.colour());
        switch (random.range(0, 2)) {
            case 0: painter.drawEllipse(box); break;
            case 1: painter.drawRect(box); break;
            default: {
                QPolygon polygon;
                const int corners = random.range(3, 6);
                for (int c = 0; c < corners; ++c) {
                    // The corners are joined in the order they are drawn, so a polygon may cross
                    // itself.
                    polygon << QPoint(box.x() + random.range(0, w), box.y() + random.range(0, h));
                }
                painter.drawPolygon(polygon);
            }
        }
    }
    const int patches = random.range(1, 3);
    for (int k = 0; k < patches; ++k) {
        const int w = random.range(width / 6, width / 3);
        const int h = random.range(height / 6, height / 3);
        drawFoliage(painter, random, QRect(random.range(0, width - w), random.range(0, height - h), w, h));
    }
    // Painting has to be over before the image is read and copied for the grain.
    painter.end();
    // The changed seed gives the grain a sequence other than the one that chose the shapes.
    return noisyVariant(image, seed ^ 0xA5A5A5A5u, 2.0);
}

QImage shiftedVariant(const QImage& image, int dx, int dy) {
    const QImage source = image.convertToFormat(QImage::Format_RGB32);
    QImage out(source.size(), QImage::Format_RGB32);
    for (int y = 0; y < out.height(); ++y) {
        // Reads backwards from the target: with dy = 3, row 10 shows source row 7, and rows 0 to 3
        // all show row 0. The columns below work the same way with dx.
        const auto* from = reinterpret_cast<const QRgb*>(source.constScanLine(std::clamp(y - dy, 0, source.height() - 1)));
        auto* to = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) to[x] = from[std::clamp(x - dx, 0, source.width() - 1)];
    }
    return out;
}

QImage brightenedVariant(const QImage& image, int delta) {
    // Clamping loses detail at the ends: with delta 20, both 240 and 250 become 255, so the
    // opposite delta does not restore the image.
    return mapChannels(image, [delta](int value) { return std::clamp(value + delta, 0, 255); });
}

QImage noisyVariant(const QImage& image, std::uint32_t seed, double sigma) {
    // Widened before the shift so that the top bit of the seed survives: 0x80000000 becomes
    // 0x100000001. Different seeds stay different.
    SceneRandom random(static_cast<std::uint64_t>(seed) << 1 | 1);
    return mapChannels(image, [&](int value) { return clampChannel(value + sigma * random.gaussian()); });
}

QImage recompressedVariant(const QImage& image, int quality) {
    QImage decoded;
    if (!decoded.loadFromData(encodedJpeg(image, quality), "jpeg")) throw std::runtime_error("cannot decode a JPEG just written");
    return decoded.convertToFormat(QImage::Format_RGB32);
}

QImage blurredVariant(const QImage& image, int radius) {
    const QImage source = image.convertToFormat(QImage::Format_RGB32);
    // Stops a negative radius too, which would give the passes an empty window and a divisor below
    // one.
    if (radius <= 0) return source;
    // A row pass followed by a column pass averages the whole square, apart from rounding after
    // each pass, with far fewer reads than a direct sum over it.
    return boxPass(boxPass(source, radius, true), radius, false);
}

// Applies the inverse of what a reader does for the orientation. Positive degrees turn clockwise,
// as y points down. For 5 to 8 width and height change places: an upright 512 × 384 picture is
// stored as 384 × 512. Orientation 1 and numbers outside 1 to 8 return the picture unchanged.
QImage storedForOrientation(const QImage& upright, int orientation) {
    const auto rotated = [&](double degrees) { return upright.transformed(QTransform().rotate(degrees)); };
    switch (orientation) {
        case 2: return upright.mirrored(true, false);
        case 3: return rotated(180);
        case 4: return upright.mirrored(false, true);
        case 5: return rotated(90).mirrored(true, false);   // transpose, its own inverse
        case 6: return rotated(-90);                        // shown turned 90° clockwise
        case 7: return rotated(90).mirrored(false, true);   // transverse, its own inverse
        case 8: return rotated(90);                         // shown turned 90° counter-clockwise
        default: return upright;
    }
}

void writeImage(const std::string& path, const QImage& image, const char* format, int quality) {
    QImageWriter writer(QString::fromStdString(path), format);
    writer.setQuality(quality);
    if (!writer.write(image)) throw std::runtime_error("cannot write " + path + ": " + writer.errorString().toStdString());
}

void writeExif(const std::string& path, const ExifFields& fields) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    try {
        auto image = Exiv2::ImageFactory::open(path);
        // Loads what the file already holds, so that writing the metadata back adds to it instead
        // of replacing it.
        image->readMetadata();
        Exiv2::ExifData& exif = image->exifData();
        if (fields.dateTimeOriginal) exif["Exif.Photo.DateTimeOriginal"] = *fields.dateTimeOriginal;
        if (fields.userComment) {
            const bool ascii = std::all_of(fields.userComment->begin(), fields.userComment->end(),
                                           [](char c) { return static_cast<unsigned char>(c) < 0x80; });
            // libexiv2 takes the "charset=" prefix as the encoding of the comment, not as part of
            // its text. One byte of 0x80 or above is enough to choose Unicode.
            exif["Exif.Photo.UserComment"] = std::string(ascii ? "charset=Ascii " : "charset=Unicode ") + *fields.userComment;
        }
        // The 16-bit type makes libexiv2 store an unsigned short, which is the type EXIF gives
        // this tag.
        if (fields.orientation) exif["Exif.Image.Orientation"] = static_cast<std::uint16_t>(*fields.orientation);
        image->writeMetadata();
    } catch (const std::exception& error) {
        throw std::runtime_error("cannot write EXIF to " + path + ": " + error.what());
    }
#pragma GCC diagnostic pop
}

ExifFields readExif(const std::string& path) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    try {
        auto image = Exiv2::ImageFactory::open(path);
        image->readMetadata();
        const Exiv2::ExifData& exif = image->exifData();
        ExifFields fields;
        // A tag that is absent leaves its field empty, so a missing value and an empty text stay
        // distinct.
        if (const auto date = exif.findKey(Exiv2::ExifKey("Exif.Photo.DateTimeOriginal")); date != exif.end()) {
            fields.dateTimeOriginal = date->toString();
        }
        if (const auto comment = exif.findKey(Exiv2::ExifKey("Exif.Photo.UserComment")); comment != exif.end()) {
            // Only a CommentValue can return its text without the charset prefix; a value of
            // another type leaves the field empty.
            if (const auto* value = dynamic_cast<const Exiv2::CommentValue*>(&comment->value())) fields.userComment = value->comment();
        }
        if (const auto orientation = exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation")); orientation != exif.end()) {
            fields.orientation = static_cast<int>(orientation->toLong());
        }
        return fields;
    } catch (const std::exception& error) {
        throw std::runtime_error("cannot read EXIF of " + path + ": " + error.what());
    }
#pragma GCC diagnostic pop
}

void writeTinyImage(const std::string& path, int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(90, 140, 200));
    writeImage(path, image, "png");
}

void writeSvg(const std::string& path) {
    sorvi::testing::writeFileAt(path,
                                "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"640\" height=\"480\" viewBox=\"0 0 640 480\">\n"
                                "  <rect width=\"640\" height=\"480\" fill=\"#3a7bd5\"/>\n"
                                "  <circle cx=\"320\" cy=\"240\" r=\"120\" fill=\"#f5d547\"/>\n"
                                "</svg>\n");
}

void writeIco(const std::string& path) {
    QImage icon(32, 32, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so the corners around the disc have to be cleared. The
    // disc leaves two pixels free on each side.
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(220, 60, 60));
    painter.drawEllipse(QRect(2, 2, 28, 28));
    painter.end();
    writeImage(path, icon, "ico");
}

void writeTruncatedJpeg(const std::string& path, const QImage& image, double keptFraction) {
    const QByteArray bytes = encodedJpeg(image, 90);
    // The fraction is clamped and the result rounded down: 0.5 of 10,001 bytes keeps 5,000, while
    // 1 or more keeps the whole file.
    const auto kept = static_cast<qsizetype>(static_cast<double>(bytes.size()) * std::clamp(keptFraction, 0.0, 1.0));
    sorvi::testing::writeFileAt(path, std::string_view(bytes.constData(), static_cast<std::size_t>(kept)));
}

void writeHeic(const std::string& path, const QImage& image, const ExifFields& exif, int quality) {
    const auto check = [&](heif_error error) {
        if (error.code != heif_error_Ok) throw std::runtime_error("cannot write HEIC " + path + ": " + error.message);
    };
    // Each libheif object goes into an owner straight after the call that made it succeeds, so a
    // later failed check frees what exists. The owners release in reverse order, the context last.
    const std::unique_ptr<heif_context, void (*)(heif_context*)> context(heif_context_alloc(), heif_context_free);
    heif_encoder* rawEncoder = nullptr;
    check(heif_context_get_encoder_for_format(context.get(), heif_compression_HEVC, &rawEncoder));
    const std::unique_ptr<heif_encoder, void (*)(heif_encoder*)> encoder(rawEncoder, heif_encoder_release);
    check(heif_encoder_set_lossy_quality(encoder.get(), quality));

    // Three bytes per pixel in the order R, G, B, matching the interleaved layout asked of libheif
    // below.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    heif_image* rawImage = nullptr;
    check(heif_image_create(rgb.width(), rgb.height(), heif_colorspace_RGB, heif_chroma_interleaved_RGB, &rawImage));
    const std::unique_ptr<heif_image, void (*)(const heif_image*)> pixels(rawImage, heif_image_release);
    check(heif_image_add_plane(pixels.get(), heif_channel_interleaved, rgb.width(), rgb.height(), 8));
    int stride = 0;
    std::uint8_t* plane = heif_image_get_plane(pixels.get(), heif_channel_interleaved, &stride);
    // Copied row by row because both sides may pad their rows, and not by the same amount: at
    // width 5 a row has 15 bytes of pixels, while QImage uses 16.
    for (int y = 0; y < rgb.height(); ++y)
        std::copy_n(rgb.constScanLine(y), rgb.width() * 3, plane + static_cast<std::ptrdiff_t>(y) * stride);

    heif_image_handle* rawHandle = nullptr;
    // The handle names the encoded picture inside the context; the EXIF data below is attached to
    // it, so encoding has to come first.
    check(heif_context_encode_image(context.get(), pixels.get(), encoder.get(), nullptr, &rawHandle));
    const std::unique_ptr<heif_image_handle, void (*)(const heif_image_handle*)> handle(rawHandle, heif_image_handle_release);

    if (exif.dateTimeOriginal || exif.userComment || exif.orientation) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        Exiv2::ExifData data;
        if (exif.dateTimeOriginal) data["Exif.Photo.DateTimeOriginal"] = *exif.dateTimeOriginal;
        if (exif.userComment) data["Exif.Photo.UserComment"] = "charset=Ascii " + *exif.userComment;
        if (exif.orientation) data["Exif.Image.Orientation"] = static_cast<std::uint16_t>(*exif.orientation);
        Exiv2::Blob blob;
        Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, data);
#pragma GCC diagnostic pop
        check(heif_context_add_exif_metadata(context.get(), handle.get(), blob.data(), static_cast<int>(blob.size())));
    }
    // Everything before this happens in memory, so an earlier failure leaves the path untouched.
    check(heif_context_write_to_file(context.get(), path.c_str()));
}

void writeJpegAnnouncing(const std::string& path, int width, int height) {
    QImage small(64, 64, QImage::Format_RGB32);
    small.fill(QColor(120, 160, 90));
    QByteArray bytes = encodedJpeg(small, 80);
    // The baseline frame header: FF C0, length (2), precision (1), height (2), width (2).
    const qsizetype frame = bytes.indexOf(QByteArray("\xFF\xC0", 2));
    // The patch reaches up to byte frame + 8, so nine bytes have to be there.
    if (frame < 0 || frame + 9 > bytes.size()) throw std::runtime_error("no frame header in the JPEG for " + path);
    // JPEG stores numbers high byte first, the height before the width: 40,000 is 0x9C40 and
    // becomes 9C 40. The compressed data still describes 64 × 64 pixels. Sizes above 65,535 would
    // lose their upper bits.
    bytes[frame + 5] = static_cast<char>((height >> 8) & 0xFF);
    bytes[frame + 6] = static_cast<char>(height & 0xFF);
    bytes[frame + 7] = static_cast<char>((width >> 8) & 0xFF);
    bytes[frame + 8] = static_cast<char>(width & 0xFF);
    sorvi::testing::writeFileAt(path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

}  // namespace sorvi::photocleanup::fixtures
