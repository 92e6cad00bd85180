/*
 * Sorts a file into a cleanup kind by collecting up to three independent opinions and accepting
 * one on which they agree. classifyFile gathers the evidence and hands it to classify, which asks
 * kindForExtension, kindForType and kindForContent. An empty optional from these means "no
 * opinion" and is ignored, unlike Other, which is the final answer when opinions conflict or are
 * absent. Two cases leave this vote early: bytes that look like a transport stream, and an
 * extension listed as ambiguous.
 */
#include "core/previews/CategoryCleanupClassifier.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <unordered_set>

#include "core/previews/CategoryContentTypes.h"
#include "core/previews/CategoryNameOrder.h"
#include "platform/TextFields.h"
#include "platform/TreeWalker.h"
#include "platform/Paths.h"

namespace sorvi::previews {
namespace {

using CleanupKind = CategoryCleanupKind;
using StringSet = std::unordered_set<std::string_view>;

struct Tables {
    StringSet music{"aac", "aif", "aiff", "alac", "flac", "m4a", "m4p", "mp3", "ogg", "wav"};
    StringSet photos{"arw", "avif", "bmp", "cr2", "dng", "gif", "heic", "heif",
                     "jpeg", "jpg", "nef", "png", "raw", "tif", "tiff", "webp"};
    StringSet videos{"3gp", "avi", "flv", "m2ts", "m4v", "mkv", "mov", "mp4",
                     "mpeg", "mpg", "mts", "ogv", "vob", "webm", "wmv"};
    StringSet documents{"7z",      "csv",   "doc", "docx", "epub", "html", "json", "key", "lrc",
                        "lrcx",    "md",    "numbers", "pages", "pdf", "plist", "ppt", "pptx", "rar",
                        "rtf",     "tar",   "txt", "xml", "xls", "xlsx", "yaml", "yml", "zip"};
    StringSet ambiguous{"ts"};
    StringSet imageBrands{"avif", "avis", "heic", "heix", "hevc", "hevx", "mif1", "msf1"};
    StringSet audioBrands{"M4A ", "M4B ", "M4P "};
    StringSet videoBrands{"3gp4", "3gp5", "avc1", "isom", "iso2", "M4V ", "mp41", "mp42", "qt  "};
};

const Tables& tables() {
    // C++ runs this initialisation once even when several threads arrive together. The sets hold
    // views of string literals, which last as long as the program.
    static const Tables instance;
    return instance;
}

constexpr std::uint32_t kDocumentTypes = ConformsToText | ConformsToPdf | ConformsToRtf | ConformsToSpreadsheet |
                                         ConformsToPresentation | ConformsToArchive | ConformsToSourceCode |
                                         ConformsToXml | ConformsToJson;

// The argument named prefix is the data under test and signature the bytes it must begin with.
// Data shorter than the signature gives false, so callers need no length check.
bool startsWith(std::string_view prefix, std::string_view signature) {
    return prefix.size() >= signature.size() && prefix.substr(0, signature.size()) == signature;
}

}  // namespace

std::string_view pathExtension(std::string_view path) noexcept {
    const std::string_view name = platform::lastPathComponent(path);
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) {
        return {};
    }
    return name.substr(dot + 1);
}

std::optional<std::string> CategoryCleanupClassifier::readContentPrefix(std::string_view path) {
    return platform::readRegularFileHead(path, contentPrefixLength);
}

CategoryCleanupKind CategoryCleanupClassifier::classifyFile(std::string_view path,
                                                            std::optional<std::string_view> declaredTypeIdentifier,
                                                            bool allowContentRead) {
    std::optional<std::string> prefix;
    if (allowContentRead) {
        prefix = readContentPrefix(path);
    }
    std::optional<std::string_view> prefixView;
    // The view borrows the bytes of prefix, which outlives the call to classify below.
    if (prefix) prefixView = *prefix;
    return classify(pathExtension(path), declaredTypeIdentifier, prefixView);
}

CategoryCleanupKind CategoryCleanupClassifier::classify(std::string_view extension,
                                                        std::optional<std::string_view> declaredTypeIdentifier,
                                                        std::optional<std::string_view> contentPrefix) {
    const std::string e = asciiLowercased(platform::trimmedAscii(extension));
    if (contentPrefix && contentPrefix->empty()) {
        contentPrefix.reset();
    }
    std::optional<CleanupKind> content;
    bool text = false;
    if (contentPrefix) {
        content = kindForContent(*contentPrefix);
        if (looksLikeTransportStream(*contentPrefix)) {
            return CleanupKind::Videos;
        }
        text = looksLikeText(*contentPrefix);
    }
    // For "ts", text gives Documents, a recognised signature gives its own kind, and unread or
    // unrecognised bytes give Other. The declared type is not consulted.
    if (tables().ambiguous.count(e) != 0) {
        if (text) return CleanupKind::Documents;
        return content.value_or(CleanupKind::Other);
    }
    const std::optional<CleanupKind> byExtension = kindForExtension(e);
    std::optional<CleanupKind> byType;
    if (declaredTypeIdentifier) {
        if (const ContentType* type = contentTypeForIdentifier(*declaredTypeIdentifier)) {
            byType = kindForType(*type);
        }
    }
    // With neither a usable type nor a signature, the extension decides alone. Past this line at
    // least one of byType and content is set, which the dereference of byType below relies on.
    if (!byType && !content) {
        return byExtension.value_or(CleanupKind::Other);
    }
    // The set merges equal opinions. An extension that says Photos on a file starting with "%PDF-"
    // yields two members and so Other; an unknown extension on the same bytes, with no declared
    // type, yields Documents alone.
    std::set<CleanupKind> distinct;
    for (const auto& candidate : {byExtension, byType, content}) {
        if (candidate) distinct.insert(*candidate);
    }
    if (distinct.size() == 1) {
        return content ? *content : *byType;
    }
    return CleanupKind::Other;
}

std::optional<CategoryCleanupKind> CategoryCleanupClassifier::kindForExtension(std::string_view e) {
    if (e.empty()) return std::nullopt;
    // The content type table is asked first; the sets below answer when it has no entry or its
    // entry maps to no kind. Their members are lower-case, so e must arrive lower-cased and
    // trimmed.
    if (const ContentType* type = contentTypeForExtension(e)) {
        if (auto kind = kindForType(*type)) return kind;
    }
    const Tables& t = tables();
    if (t.music.count(e) != 0) return CleanupKind::Music;
    if (t.photos.count(e) != 0) return CleanupKind::Photos;
    if (t.videos.count(e) != 0) return CleanupKind::Videos;
    if (t.documents.count(e) != 0) return CleanupKind::Documents;
    return std::nullopt;
}

std::optional<CategoryCleanupKind> CategoryCleanupClassifier::kindForType(const ContentType& type) {
    if (type.conformsTo(ConformsToMovie) || type.conformsTo(ConformsToVideo)) return CleanupKind::Videos;
    if (type.conformsTo(ConformsToImage)) return CleanupKind::Photos;
    if (type.conformsTo(ConformsToAudio)) return CleanupKind::Music;
    if (type.conformsTo(kDocumentTypes)) return CleanupKind::Documents;
    return std::nullopt;
}

std::optional<CategoryCleanupKind> CategoryCleanupClassifier::kindForContent(std::string_view p) {
    using namespace std::string_view_literals;
    if (startsWith(p, "%PDF-"sv)) return CleanupKind::Documents;
    // The sv suffix keeps the zero byte inside "II*\0" and "MM\0*"; as plain C strings both would
    // be cut short there and match too much.
    static constexpr std::array photoSignatures{"\xFF\xD8\xFF"sv, "\x89PNG\r\n\x1A\n"sv, "GIF87a"sv, "GIF89a"sv,
                                               "II*\0"sv,         "MM\0*"sv,             "BM"sv};
    for (std::string_view signature : photoSignatures) {
        if (startsWith(p, signature)) return CleanupKind::Photos;
    }
    if (p.size() >= 12 && platform::isAscii(p.substr(0, 4)) && p.substr(0, 4) == "RIFF"sv) {
        const std::string_view form = p.substr(8, 4);
        if (platform::isAscii(form)) {
            if (form == "WAVE"sv) return CleanupKind::Music;
            if (form == "WEBP"sv) return CleanupKind::Photos;
        }
    }
    if (startsWith(p, "ID3"sv) || startsWith(p, "fLaC"sv)) return CleanupKind::Music;
    if (startsWith(p, "PK\x03\x04"sv) || startsWith(p, "PK\x05\x06"sv)) return CleanupKind::Documents;
    // The box type stands at bytes 4 to 7 and the brand at 8 to 11, hence the minimum of 12. An
    // unlisted brand settles nothing.
    if (p.size() >= 12 && p.substr(4, 4) == "ftyp"sv) {
        const std::string_view brand = platform::isAscii(p.substr(8, 4)) ? p.substr(8, 4) : std::string_view{};
        const Tables& t = tables();
        if (t.imageBrands.count(brand) != 0) return CleanupKind::Photos;
        if (t.audioBrands.count(brand) != 0) return CleanupKind::Music;
        if (t.videoBrands.count(brand) != 0) return CleanupKind::Videos;
    }
    if (looksLikeTransportStream(p)) return CleanupKind::Videos;
    return std::nullopt;
}

bool CategoryCleanupClassifier::looksLikeTransportStream(std::string_view b) {
    constexpr char sync = 0x47;
    if (b.size() > 188 && b[0] == sync && b[188] == sync) return true;
    // Here four bytes precede each packet, a stride of 192: the first sync byte is at 4 and the
    // next at 4 + 192 = 196, so 197 bytes are needed.
    if (b.size() >= 197 && b[4] == sync && b[196] == sync) return true;
    return false;
}

bool CategoryCleanupClassifier::looksLikeText(std::string_view p) {
    // The mark's three bytes would count as unprintable, so they go first. A file with nothing
    // else is then empty and must return before the division by its size.
    if (startsWith(p, "\xEF\xBB\xBF")) p.remove_prefix(3);
    if (p.empty()) return false;
    if (std::memchr(p.data(), 0, p.size()) != nullptr) return false;
    // Every file's first bytes pass here: one table look-up per byte, no branch.
    static constexpr auto printableBytes = [] {
        std::array<std::uint8_t, 256> table{};
        for (int byte = 0x20; byte <= 0x7E; ++byte) table[static_cast<std::size_t>(byte)] = 1;
        table[0x09] = table[0x0A] = table[0x0D] = 1;
        return table;
    }();
    std::size_t printable = 0;
    for (char c : p) printable += printableBytes[static_cast<unsigned char>(c)];
    // Of 256 bytes, 218 printable ones (0.852) pass and 217 (0.848) fail. Bytes of non-ASCII UTF-8
    // characters count as unprintable.
    return static_cast<double>(printable) / static_cast<double>(p.size()) >= 0.85;
}

}  // namespace sorvi::previews
