/*
 * Reads a photo's pixel size and EXIF fields, and makes scaled-down images, from a file opened
 * through RegularFileReader. Both entry points test for HEIF first and give such files to libheif;
 * the rest go to Qt's image reader, provided Qt recognises an accepted raster format in the bytes.
 * Each library reads through an adapter over the one open reader, which therefore has to outlive
 * it. Sizes are held against the pixel cap before any pixels are decoded. libheif is loaded at run
 * time, so the HEIF helpers may run only after photoIsHeif has accepted the file.
 */
#include "plugins/photo-cleanup/PhotoFile.h"

#include <QByteArray>
#include <QIODevice>
#include <QImageReader>

// libexiv2 0.27 still names std::auto_ptr in its headers and handles.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>
#pragma GCC diagnostic pop

#include <libheif/heif.h>

#include <algorithm>
#include <cerrno>
#include <array>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/RegularFileReader.h"
#include "platform/SharedLibrary.h"
#include "plugins/photo-cleanup/GreyImage.h"

namespace sorvi::photocleanup {

namespace {

// A random-access, read-only Qt device over a file opened by RegularFileReader, so that Qt's
// image reader reads exactly the file that was checked. Unbuffered: every read is a pread at
// the device's own offset.
class PhotoFileDevice final : public QIODevice {
public:
    // Keeps a reference, so the reader must outlive the device. The device opens itself here and
    // is ready for use once constructed.
    explicit PhotoFileDevice(platform::RegularFileReader& reader) : m_reader(reader) {
        QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    [[nodiscard]] bool isSequential() const override { return false; }
    [[nodiscard]] qint64 size() const override { return m_reader.status().logicalBytes; }
    bool seek(qint64 position) override {
        // The base class keeps a position of its own. m_offset follows only after that one has
        // moved, so a refused seek leaves both where they were.
        if (position < 0 || !QIODevice::seek(position)) return false;
        m_offset = position;
        return true;
    }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        if (maxSize <= 0) return 0;
        // The offset grows by what arrived, not by what was asked for: a request for 4096 bytes
        // that yields 1000 moves it by 1000. A failed read leaves it in place and returns -1, Qt's
        // sign for an error.
        const auto count = m_reader.readAt(data, static_cast<std::size_t>(maxSize), m_offset);
        if (!count.ok()) return -1;
        m_offset += static_cast<qint64>(count.value());
        return static_cast<qint64>(count.value());
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    platform::RegularFileReader& m_reader;
    qint64 m_offset = 0;
};

// libheif reads through these callbacks, again on the checked file only.
struct PhotoHeifInput {
    // Not owned; it has to stay open for as long as libheif may read through this input.
    platform::RegularFileReader* reader = nullptr;
    // The reader takes an explicit offset on every read, so the running position libheif expects
    // is kept here.
    std::int64_t position = 0;
    std::int64_t size = 0;
};

std::int64_t photoHeifPosition(void* input) { return static_cast<PhotoHeifInput*>(input)->position; }

int photoHeifRead(void* data, std::size_t size, void* input) {
    auto* state = static_cast<PhotoHeifInput*>(input);
    const auto count = state->reader->readAt(static_cast<char*>(data), size, state->position);
    // libheif wants all the bytes or a failure, so a short read counts as one. The position then
    // stays unchanged. In these callbacks 0 means success.
    if (!count.ok() || count.value() != size) return 1;
    state->position += static_cast<std::int64_t>(size);
    return 0;
}

int photoHeifSeek(std::int64_t position, void* input) {
    auto* state = static_cast<PhotoHeifInput*>(input);
    // The end itself is a valid position: a file of 100 bytes accepts 0 to 100 and refuses 101.
    if (position < 0 || position > state->size) return 1;
    state->position = position;
    return 0;
}

// libheif asks this for input that may still be growing. The file is complete, so the answer comes
// at once from its size: in a file of 100 bytes, 100 is reached and 101 lies beyond the end.
heif_reader_grow_status photoHeifWait(std::int64_t target, void* input) {
    return target <= static_cast<PhotoHeifInput*>(input)->size ? heif_reader_grow_status_size_reached
                                                                : heif_reader_grow_status_size_beyond_eof;
}

// The leading 1 is the version of the reader interface, followed by the callbacks in the order the
// struct declares them. One constant table serves all files, because the state of each file
// travels in the `input` pointer.
constexpr heif_reader kPhotoHeifReader{1, photoHeifPosition, photoHeifRead, photoHeifSeek, photoHeifWait};

// libheif's functions, from the library opened when the first HEIF file is met: it links the
// HEVC, AV1 and other video codecs, which a start of the application no longer maps.
struct PhotoHeifCalls {
    // decltype takes each type from the header without using the function itself, so calls are
    // type-checked like direct ones while the program needs no link to libheif. The pointers stay
    // null until photoHeifCalls binds them.
    decltype(&heif_check_filetype) checkFiletype = nullptr;
    decltype(&heif_context_alloc) contextAlloc = nullptr;
    decltype(&heif_context_free) contextFree = nullptr;
    decltype(&heif_context_read_from_reader) readFromReader = nullptr;
    decltype(&heif_context_get_primary_image_handle) primaryImageHandle = nullptr;
    decltype(&heif_image_handle_get_width) handleWidth = nullptr;
    decltype(&heif_image_handle_get_height) handleHeight = nullptr;
    decltype(&heif_image_handle_get_list_of_metadata_block_IDs) metadataBlockIds = nullptr;
    decltype(&heif_image_handle_get_metadata_size) metadataSize = nullptr;
    decltype(&heif_image_handle_get_metadata) metadata = nullptr;
    decltype(&heif_image_handle_release) handleRelease = nullptr;
    decltype(&heif_decode_image) decodeImage = nullptr;
    decltype(&heif_image_get_plane_readonly) planeReadonly = nullptr;
    decltype(&heif_image_get_width) imageWidth = nullptr;
    decltype(&heif_image_get_height) imageHeight = nullptr;
    decltype(&heif_image_release) imageRelease = nullptr;
};

// The functions, or null when libheif cannot be opened (HEIF files then read as no photo, as
// in a build without HEIF support).
const PhotoHeifCalls* photoHeifCalls() {
    // Static, so the library stays open while the pointers taken from it are in use; declared
    // before `calls`, it is also destroyed after it. Both are set up once, even when several
    // threads arrive together, and a failure is kept too: later files do not try again.
    static platform::SharedLibrary library("libheif.so.1");
    static const std::optional<PhotoHeifCalls> calls = []() -> std::optional<PhotoHeifCalls> {
        PhotoHeifCalls found;
        // Binding stops at the first function that is not found, and the whole table is then given
        // up. Callers check for the table once and not for single functions.
        const bool complete =
            library.bind(found.checkFiletype, "heif_check_filetype") &&
            library.bind(found.contextAlloc, "heif_context_alloc") && library.bind(found.contextFree, "heif_context_free") &&
            library.bind(found.readFromReader, "heif_context_read_from_reader") &&
            library.bind(found.primaryImageHandle, "heif_context_get_primary_image_handle") &&
            library.bind(found.handleWidth, "heif_image_handle_get_width") &&
            library.bind(found.handleHeight, "heif_image_handle_get_height") &&
            library.bind(found.metadataBlockIds, "heif_image_handle_get_list_of_metadata_block_IDs") &&
            library.bind(found.metadataSize, "heif_image_handle_get_metadata_size") &&
            library.bind(found.metadata, "heif_image_handle_get_metadata") &&
            library.bind(found.handleRelease, "heif_image_handle_release") &&
            library.bind(found.decodeImage, "heif_decode_image") &&
            library.bind(found.planeReadonly, "heif_image_get_plane_readonly") &&
            library.bind(found.imageWidth, "heif_image_get_width") &&
            library.bind(found.imageHeight, "heif_image_get_height") &&
            library.bind(found.imageRelease, "heif_image_release");
        if (!complete) return std::nullopt;
        return found;
    }();
    return calls ? &*calls : nullptr;
}

// Only for a file `photoIsHeif` accepted, which opened the library.
const PhotoHeifCalls& photoHeif() { return *photoHeifCalls(); }

// The three deleters let unique_ptr release libheif's objects through the loaded functions.
// unique_ptr skips its deleter for a null pointer, so an object that was never obtained causes no
// call.
struct PhotoHeifContextFree {
    void operator()(heif_context* context) const { photoHeif().contextFree(context); }
};
struct PhotoHeifHandleFree {
    void operator()(heif_image_handle* handle) const { photoHeif().handleRelease(handle); }
};
struct PhotoHeifImageFree {
    void operator()(heif_image* image) const { photoHeif().imageRelease(image); }
};

// The raster formats decoded through Qt, by the name Qt gives the format it recognised in the
// bytes. Vector drawings and icons are never decoded, whatever their name.
constexpr std::array<std::string_view, 6> kPhotoQtFormats{"jpeg", "png", "gif", "bmp", "webp", "tiff"};

// Has to run before any metadata is parsed; both EXIF paths call it first. call_once makes the
// other threads wait until the set-up is done.
void photoExivOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        // XMP packets inside JPEGs are parsed on first use; that set-up is not thread-safe.
        Exiv2::XmpParser::initialize();
        // libexiv2 prints warnings about odd metadata to standard error unless told not to.
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    });
}

// Where both EXIF paths end. A field that is missing or of another type is left as it was in
// `properties`.
void photoExifFields(const Exiv2::ExifData& exif, PhotoFileProperties& properties) {
    // Only a text value is taken as a date; a tag stored with a numeric type would turn into a
    // string of numbers.
    if (const auto date = exif.findKey(Exiv2::ExifKey("Exif.Photo.DateTimeOriginal"));
        date != exif.end() && date->typeId() == Exiv2::asciiString) {
        properties.exifDateTimeOriginal = date->toString();
    }
    if (const auto comment = exif.findKey(Exiv2::ExifKey("Exif.Photo.UserComment")); comment != exif.end()) {
        // comment() gives the text without the character-set code stored in front of it, which
        // toString() would include.
        if (const auto* value = dynamic_cast<const Exiv2::CommentValue*>(&comment->value()))
            properties.userComment = value->comment();
    }
}

// EXIF of a Qt-read file, from the first metadataPrefixBytes of its bytes. A file whose
// metadata lies further in, or that libexiv2 cannot read, has none.
void photoExifFromPrefix(platform::RegularFileReader& reader, PhotoFileProperties& properties) {
    // A file shorter than the prefix is read whole.
    const std::int64_t length = std::min(reader.status().logicalBytes, PhotoFile::metadataPrefixBytes);
    if (length <= 0) return;
    std::vector<Exiv2::byte> bytes(static_cast<std::size_t>(length));
    const auto count = reader.readAt(reinterpret_cast<char*>(bytes.data()), bytes.size(), 0);
    if (!count.ok()) return;
    photoExivOnce();
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    try {
        // Passes the number of bytes actually read, so the unfilled rest of the buffer is not
        // parsed. The image works on this memory, so the buffer is declared outside the try block
        // and outlives it.
        auto image = Exiv2::ImageFactory::open(bytes.data(), static_cast<long>(count.value()));
        if (image.get() == nullptr) return;
        // With a try of its own, a parse error here does not skip the field lookup below. A
        // failure to open goes to the outer catch and leaves `properties` unchanged.
        try {
            image->readMetadata();
        } catch (const std::exception&) {
            // A cut-off prefix: what was read before the end still counts.
        }
        photoExifFields(image->exifData(), properties);
    } catch (const std::exception&) {
    }
#pragma GCC diagnostic pop
}

// The EXIF block of a HEIF image: a 4-byte offset to the TIFF header, then the TIFF data.
void photoExifFromHeif(const heif_image_handle* handle, PhotoFileProperties& properties) {
    heif_item_id id = 0;
    // Asks for at most one block of type "Exif", so further ones are ignored.
    if (photoHeif().metadataBlockIds(handle, "Exif", &id, 1) < 1) return;
    const std::size_t size = photoHeif().metadataSize(handle, id);
    // The size comes from the file, so it is limited before memory is set aside for it. Fewer than
    // 4 bytes could not hold the offset, and the subtractions below rely on that minimum.
    if (size < 4 || size > static_cast<std::size_t>(PhotoFile::metadataPrefixBytes)) return;
    std::vector<Exiv2::byte> block(size);
    if (photoHeif().metadata(handle, id, block.data()).code != heif_error_Ok) return;
    // Big-endian, highest byte first: 0, 0, 0, 6 gives 6, so the TIFF data starts at byte 10 and a
    // block of 100 bytes leaves 90 to decode. Each byte is widened first so that the shift by 24
    // cannot reach an int's sign bit.
    const std::size_t offset = (std::size_t{block[0]} << 24) | (std::size_t{block[1]} << 16) |
                               (std::size_t{block[2]} << 8) | std::size_t{block[3]};
    // Compared with the room left after the offset field, so no sum can overflow. An offset equal
    // to it passes and leaves zero bytes to decode.
    if (offset > size - 4) return;
    photoExivOnce();
    try {
        Exiv2::ExifData exif;
        Exiv2::ExifParser::decode(exif, block.data() + 4 + offset, static_cast<std::uint32_t>(size - 4 - offset));
        photoExifFields(exif, properties);
    } catch (const std::exception&) {
    }
}

// Divides the cap instead of multiplying the sides, so huge sizes cannot overflow. Were the cap
// 100 and the height 7, 100 / 7 gives 14: a width of 14 passes with 98 pixels and 15 fails with
// 105. The check for a positive height has to come before the division.
bool photoWithinCap(std::int64_t width, std::int64_t height) {
    return width > 0 && height > 0 && width <= PhotoFile::maxPixelCount / height;
}

// A full decode takes 4 bytes per pixel, hence the limit divided by 4. The cap is tested first,
// which bounds the product that follows.
bool photoFullDecodeFits(std::int64_t width, std::int64_t height) {
    return photoWithinCap(width, height) && width * height <= PhotoFile::decodeByteLimit / 4;
}

bool photoIsHeif(platform::RegularFileReader& reader) {
    std::array<std::uint8_t, 64> head{};
    const auto count = reader.readAt(reinterpret_cast<char*>(head.data()), head.size(), 0);
    // Twelve bytes are the least that hold the box size, the "ftyp" mark and the main brand.
    if (!count.ok() || count.value() < 12) return false;
    // Every HEIF file opens with its file-type box; other files never open libheif.
    if (std::string_view(reinterpret_cast<const char*>(head.data()) + 4, 4) != "ftyp") return false;
    const PhotoHeifCalls* heif = photoHeifCalls();
    // A file type that libheif knows but cannot decode is refused as well. Such a file goes on to
    // the Qt path, whose format list has no HEIF.
    return heif != nullptr &&
           heif->checkFiletype(head.data(), static_cast<int>(count.value())) == heif_filetype_yes_supported;
}

// An open HEIF file and its primary image.
struct PhotoHeif {
    // Members are destroyed in reverse order: the handle, then its context, then the input the
    // context reads through. Keep them in this order.
    PhotoHeifInput input;
    std::unique_ptr<heif_context, PhotoHeifContextFree> context;
    std::unique_ptr<heif_image_handle, PhotoHeifHandleFree> handle;

    [[nodiscard]] static std::unique_ptr<PhotoHeif> open(platform::RegularFileReader& reader) {
        // Made on the heap because libheif is given the address of `input` and may read through it
        // later, while decoding. Returning the unique_ptr does not move the object.
        auto heif = std::make_unique<PhotoHeif>();
        heif->input = {&reader, 0, reader.status().logicalBytes};
        heif->context.reset(photoHeif().contextAlloc());
        if (!heif->context) return nullptr;
        if (photoHeif().readFromReader(heif->context.get(), &kPhotoHeifReader, &heif->input, nullptr).code !=
            heif_error_Ok)
            return nullptr;
        heif_image_handle* primary = nullptr;
        if (photoHeif().primaryImageHandle(heif->context.get(), &primary).code != heif_error_Ok) return nullptr;
        // Owned only after the call has succeeded; until then `primary` is null.
        heif->handle.reset(primary);
        return heif;
    }
    // The size with the file's rotation and mirroring applied, as it decodes.
    [[nodiscard]] std::int64_t width() const { return photoHeif().handleWidth(handle.get()); }
    [[nodiscard]] std::int64_t height() const { return photoHeif().handleHeight(handle.get()); }
};

// The size rule comes from GreyCopySize, so thumbnails of both paths and grey copies fit the same
// way.
QSize photoFittingSize(std::int64_t width, std::int64_t height, std::int64_t maxPixel) {
    const GreyCopySize fitted = GreyCopySize::fitting(width, height, maxPixel);
    return {static_cast<int>(fitted.width), static_cast<int>(fitted.height)};
}

QImage photoHeifThumbnail(const PhotoHeif& heif, std::int64_t maxPixel) {
    // libheif decodes the whole image before anything is scaled, so the full size has to fit the
    // byte limit whatever `maxPixel` is.
    if (!photoFullDecodeFits(heif.width(), heif.height())) return {};
    heif_image* decoded = nullptr;
    if (photoHeif().decodeImage(heif.handle.get(), &decoded, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr).code !=
        heif_error_Ok)
        return {};
    // Takes ownership right after the decode, so the early return below releases the image too.
    const std::unique_ptr<heif_image, PhotoHeifImageFree> image(decoded);
    int stride = 0;
    const std::uint8_t* plane = photoHeif().planeReadonly(image.get(), heif_channel_interleaved, &stride);
    const int width = photoHeif().imageWidth(image.get(), heif_channel_interleaved);
    const int height = photoHeif().imageHeight(image.get(), heif_channel_interleaved);
    // Rows lie `stride` bytes apart and may be padded, but each must hold its pixels: a width of
    // 100 needs at least 400 bytes.
    if (plane == nullptr || width <= 0 || height <= 0 || stride < width * 4) return {};
    // Borrows the decoded pixels without copying them, so the view must not leave this function:
    // `image` frees them on return.
    const QImage view(plane, width, height, stride, QImage::Format_RGBA8888);
    const QSize target = photoFittingSize(width, height, maxPixel);
    // Needs its own case, because scaled() to the same size returns an image that still shares the
    // borrowed pixels. copy() makes one that owns its data.
    if (target == view.size()) return view.copy();
    // The target already has the right proportions, so the aspect ratio is ignored here to get
    // exactly that size.
    return view.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// Qt's name for the format in the device's bytes, when it is one this decodes.
std::optional<QByteArray> photoQtFormat(QIODevice& device) {
    const QByteArray format = QImageReader::imageFormat(&device);
    // Back to the start, wherever the detection left the device, so that the image reader begins
    // at the first byte.
    device.seek(0);
    const std::string_view name(format.constData(), static_cast<std::size_t>(format.size()));
    if (std::find(kPhotoQtFormats.begin(), kPhotoQtFormats.end(), name) == kPhotoQtFormats.end()) return std::nullopt;
    return format;
}

}  // namespace

platform::Result<PhotoFileProperties, PhotoFileError> PhotoFile::properties(const std::string& path) {
    using Kind = PhotoFileError::Kind;
    auto opened = platform::RegularFileReader::open(path);
    if (!opened.ok()) {
        // RegularFileReader refuses anything but a regular file with EINVAL once it is open.
        if (opened.error().code == EINVAL && opened.error().operation == "open")
            return PhotoFileError{Kind::NotRegularFile, EINVAL};
        return PhotoFileError{Kind::Unopenable, opened.error().code};
    }
    // Refers into `opened`, which therefore has to stay in scope for the whole function, as the
    // device and the HEIF input both point at it.
    platform::RegularFileReader& reader = opened.value();
    if (reader.status().logicalBytes <= 0) return PhotoFileError{Kind::NotAPhoto, 0};

    PhotoFileProperties properties;
    if (photoIsHeif(reader)) {
        const auto heif = PhotoHeif::open(reader);
        if (!heif) return PhotoFileError{Kind::NotAPhoto, 0};
        // A readable photo over the cap is told apart from a file that is no photo.
        if (!photoWithinCap(heif->width(), heif->height())) return PhotoFileError{Kind::TooLarge, 0};
        properties.pixelWidth = heif->width();
        properties.pixelHeight = heif->height();
        photoExifFromHeif(heif->handle.get(), properties);
        return properties;
    }

    PhotoFileDevice device(reader);
    const auto format = photoQtFormat(device);
    if (!format) return PhotoFileError{Kind::NotAPhoto, 0};
    QImageReader imageReader(&device, *format);
    // The size as stored: Qt does not apply an EXIF rotation to it. A photo stored as 4000 by 3000
    // with a quarter turn reports a width of 4000.
    const QSize size = imageReader.size();
    if (!size.isValid() || size.isEmpty()) return PhotoFileError{Kind::NotAPhoto, 0};
    if (!photoWithinCap(size.width(), size.height())) return PhotoFileError{Kind::TooLarge, 0};
    properties.pixelWidth = size.width();
    properties.pixelHeight = size.height();
    // Reads through the reader at offset 0, not through the device. Missing or damaged EXIF only
    // leaves the fields unset; the size is still returned.
    photoExifFromPrefix(reader, properties);
    return properties;
}

QImage PhotoFile::thumbnail(const std::string& path, std::int64_t maxPixel) {
    // Failures in this method come back as a null image without a reason; properties() is the one
    // that tells them apart.
    if (maxPixel < 1) return {};
    auto opened = platform::RegularFileReader::open(path);
    if (!opened.ok()) return {};
    platform::RegularFileReader& reader = opened.value();
    if (reader.status().logicalBytes <= 0) return {};

    if (photoIsHeif(reader)) {
        const auto heif = PhotoHeif::open(reader);
        return heif ? photoHeifThumbnail(*heif, maxPixel) : QImage();
    }

    PhotoFileDevice device(reader);
    const auto format = photoQtFormat(device);
    if (!format) return {};
    QImageReader imageReader(&device, *format);
    // Turns the image by its EXIF orientation as part of read().
    imageReader.setAutoTransform(true);
    const QSize size = imageReader.size();
    if (!size.isValid() || !photoWithinCap(size.width(), size.height())) return {};
    // JPEG decodes straight at a reduced scale; every other format is decoded whole first.
    if (*format != "jpeg" && !photoFullDecodeFits(size.width(), size.height())) return {};
    // Worked out from the stored size, which is also what setScaledSize expects, since Qt scales
    // first and turns the image afterwards.
    const QSize target = photoFittingSize(size.width(), size.height(), maxPixel);
    if (target != size) imageReader.setScaledSize(target);
    QImage image = imageReader.read();
    if (image.isNull()) return {};
    return image;
}

}  // namespace sorvi::photocleanup
