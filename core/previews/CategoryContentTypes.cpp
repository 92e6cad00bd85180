/*
 * Answers which content type belongs to an identifier or a file extension, from a constant table
 * built into the program. The first lookup of either sort indexes the table into two hash maps,
 * which are then only read. Results point straight into the table, so callers may keep them for
 * the life of the program and must not free them. Unknown input gives nullptr.
 */
#include "core/previews/CategoryContentTypes.h"

#include "core/previews/CategoryNameOrder.h"

#include <array>
#include <string>
#include <unordered_map>

namespace sorvi::previews {
namespace {

// These masks are the sets of flags a row carries. All include ConformsToData, which the extension
// lookup demands.
constexpr std::uint32_t kMovie = ConformsToData | ConformsToMovie;
// Adds the video flag to the movie flags. The generic public.video row alone uses it and has no
// extensions, so "mp4" and its like resolve to types with the movie flag but not this one.
constexpr std::uint32_t kVideo = ConformsToData | ConformsToMovie | ConformsToVideo;
constexpr std::uint32_t kImage = ConformsToData | ConformsToImage;
constexpr std::uint32_t kAudio = ConformsToData | ConformsToAudio;
constexpr std::uint32_t kText = ConformsToData | ConformsToText;
// Built on the text mask, so a source file such as "main.py" also conforms to text.
constexpr std::uint32_t kSource = kText | ConformsToSourceCode;
constexpr std::uint32_t kArchive = ConformsToData | ConformsToArchive;
// For types with no narrower flag here, such as "docx" or "plist": they are recognised by
// identifier but belong to no group beyond data.
constexpr std::uint32_t kPlainData = ConformsToData;

// One type with up to four extensions; the C++ row fills all four, and a fifth would need a larger
// array. Extensions must be written in lower case without a dot, because the lookup lowercases its
// input and compares it whole.
struct TypeRow {
    ContentType type;
    std::array<std::string_view, 4> extensions;  // "" ends the list
};

// The identifiers follow the desktop type registry; extensions map to the first row that
// lists them.
constexpr std::array kTypes{
    TypeRow{{"public.movie", kMovie}, {}},
    TypeRow{{"public.video", kVideo}, {}},
    TypeRow{{"public.mpeg-4", kMovie}, {"mp4"}},
    TypeRow{{"com.apple.m4v-video", kMovie}, {"m4v"}},
    TypeRow{{"com.apple.quicktime-movie", kMovie}, {"mov", "qt"}},
    TypeRow{{"public.avi", kMovie}, {"avi"}},
    TypeRow{{"public.mpeg", kMovie}, {"mpeg", "mpg"}},
    TypeRow{{"public.3gpp", kMovie}, {"3gp"}},
    TypeRow{{"public.mpeg-2-transport-stream", kMovie}, {"ts"}},
    TypeRow{{"public.avchd-mpeg-2-transport-stream", kMovie}, {"mts", "m2ts"}},
    TypeRow{{"org.matroska.mkv", kMovie}, {"mkv"}},
    TypeRow{{"org.webmproject.webm", kMovie}, {"webm"}},
    TypeRow{{"com.microsoft.windows-media-wmv", kMovie}, {"wmv"}},
    TypeRow{{"com.adobe.flash.video", kMovie}, {"flv"}},
    TypeRow{{"org.xiph.ogv", kMovie}, {"ogv"}},
    TypeRow{{"public.image", kImage}, {}},
    TypeRow{{"public.jpeg", kImage}, {"jpg", "jpeg"}},
    TypeRow{{"public.png", kImage}, {"png"}},
    TypeRow{{"com.compuserve.gif", kImage}, {"gif"}},
    TypeRow{{"public.tiff", kImage}, {"tif", "tiff"}},
    TypeRow{{"com.microsoft.bmp", kImage}, {"bmp"}},
    TypeRow{{"com.microsoft.ico", kImage}, {"ico"}},
    TypeRow{{"public.heic", kImage}, {"heic"}},
    TypeRow{{"public.heif", kImage}, {"heif"}},
    TypeRow{{"public.avif", kImage}, {"avif"}},
    TypeRow{{"org.webmproject.webp", kImage}, {"webp"}},
    TypeRow{{"public.svg-image", kImage}, {"svg"}},
    TypeRow{{"com.adobe.raw-image", kImage}, {"dng"}},
    TypeRow{{"com.canon.cr2-raw-image", kImage}, {"cr2"}},
    TypeRow{{"com.nikon.raw-image", kImage}, {"nef"}},
    TypeRow{{"com.sony.arw-raw-image", kImage}, {"arw"}},
    TypeRow{{"public.audio", kAudio}, {}},
    TypeRow{{"public.mp3", kAudio}, {"mp3"}},
    TypeRow{{"com.apple.m4a-audio", kAudio}, {"m4a"}},
    TypeRow{{"com.apple.protected-mpeg-4-audio", kAudio}, {"m4p"}},
    TypeRow{{"com.apple.m4b-audio", kAudio}, {"m4b"}},
    TypeRow{{"public.aac-audio", kAudio}, {"aac"}},
    TypeRow{{"public.aiff-audio", kAudio}, {"aif", "aiff"}},
    TypeRow{{"com.microsoft.waveform-audio", kAudio}, {"wav"}},
    TypeRow{{"org.xiph.flac", kAudio}, {"flac"}},
    TypeRow{{"org.xiph.ogg-audio", kAudio}, {"oga", "opus"}},
    TypeRow{{"public.midi-audio", kAudio}, {"mid", "midi"}},
    TypeRow{{"public.data", kPlainData}, {}},
    TypeRow{{"public.text", kText}, {}},
    TypeRow{{"public.plain-text", kText}, {"txt", "text"}},
    TypeRow{{"public.utf8-plain-text", kText}, {}},
    TypeRow{{"com.adobe.pdf", ConformsToData | ConformsToPdf}, {"pdf"}},
    TypeRow{{"public.rtf", kText | ConformsToRtf}, {"rtf"}},
    TypeRow{{"public.html", kText}, {"html", "htm"}},
    TypeRow{{"public.xml", kText | ConformsToXml}, {"xml"}},
    TypeRow{{"public.json", kText | ConformsToJson}, {"json"}},
    TypeRow{{"public.comma-separated-values-text", kText}, {"csv"}},
    TypeRow{{"public.yaml", kText}, {"yaml", "yml"}},
    TypeRow{{"net.daringfireball.markdown", kText}, {"md", "markdown"}},
    TypeRow{{"public.source-code", kSource}, {}},
    TypeRow{{"public.c-source", kSource}, {"c", "h"}},
    TypeRow{{"public.c-plus-plus-source", kSource}, {"cpp", "cc", "hpp", "cxx"}},
    TypeRow{{"public.python-script", kSource}, {"py"}},
    TypeRow{{"public.shell-script", kSource}, {"sh"}},
    TypeRow{{"com.netscape.javascript-source", kSource}, {"js", "mjs"}},
    TypeRow{{"public.swift-source", kSource}, {"swift"}},
    TypeRow{{"com.sun.java-source", kSource}, {"java"}},
    TypeRow{{"org.openxmlformats.spreadsheetml.sheet", ConformsToData | ConformsToSpreadsheet}, {"xlsx"}},
    TypeRow{{"com.microsoft.excel.xls", ConformsToData | ConformsToSpreadsheet}, {"xls"}},
    TypeRow{{"com.apple.iwork.numbers.numbers", ConformsToData | ConformsToSpreadsheet}, {"numbers"}},
    TypeRow{{"org.openxmlformats.presentationml.presentation", ConformsToData | ConformsToPresentation}, {"pptx"}},
    TypeRow{{"com.microsoft.powerpoint.ppt", ConformsToData | ConformsToPresentation}, {"ppt"}},
    TypeRow{{"com.apple.iwork.keynote.key", ConformsToData | ConformsToPresentation}, {"key"}},
    TypeRow{{"org.openxmlformats.wordprocessingml.document", kPlainData}, {"docx"}},
    TypeRow{{"com.microsoft.word.doc", kPlainData}, {"doc"}},
    TypeRow{{"com.apple.iwork.pages.pages", kPlainData}, {"pages"}},
    TypeRow{{"com.apple.property-list", kPlainData}, {"plist"}},
    TypeRow{{"public.archive", kArchive}, {}},
    TypeRow{{"public.zip-archive", kArchive}, {"zip"}},
    TypeRow{{"org.7-zip.7-zip-archive", kArchive}, {"7z"}},
    TypeRow{{"com.rarlab.rar-archive", kArchive}, {"rar"}},
    TypeRow{{"public.tar-archive", kArchive}, {"tar"}},
    TypeRow{{"org.gnu.gnu-zip-archive", kArchive}, {"gz", "tgz"}},
    TypeRow{{"public.bzip2-archive", kArchive}, {"bz2"}},
    TypeRow{{"org.idpf.epub-container", kArchive}, {"epub"}},
};

// Two indexes over the same rows. Keys are views of the table's string literals and values are
// addresses inside the table, so nothing is owned or copied here.
struct Registry {
    std::unordered_map<std::string_view, const ContentType*> byIdentifier;
    std::unordered_map<std::string_view, const ContentType*> byExtension;
};

// Builds the indexes on first use. A function-local static is initialised once even when several
// threads arrive together, and later calls get the finished object, so lookups need no lock.
const Registry& registry() {
    static const Registry instance = [] {
        Registry built;
        // The row must be taken by reference: the addresses stored below would dangle if it were a
        // copy.
        for (const TypeRow& row : kTypes) {
            // emplace leaves an existing key alone, so the first row wins on a duplicate and the
            // order of the table matters. The same holds for extensions.
            built.byIdentifier.emplace(row.type.identifier, &row.type);
            for (std::string_view extension : row.extensions) {
                // Unused slots are empty views. Without this test the first of them, in the
                // public.movie row, would register the empty extension, and a file without an
                // extension could be taken for a movie.
                if (!extension.empty()) {
                    built.byExtension.emplace(extension, &row.type);
                }
            }
        }
        return built;
    }();
    return instance;
}

}  // namespace

// Matches the identifier exactly, including case, unlike the extension lookup. Being noexcept, it
// ends the program if memory runs out while the indexes are first built.
const ContentType* contentTypeForIdentifier(std::string_view identifier) noexcept {
    const auto& map = registry().byIdentifier;
    const auto found = map.find(identifier);
    return found == map.end() ? nullptr : found->second;
}

// Ignores ASCII case: "MP4" becomes "mp4" and gives public.mpeg-4, whereas ".mp4" with its dot
// finds nothing.
const ContentType* contentTypeForExtension(std::string_view extension) noexcept {
    // The lowered copy is needed just for the search; the result points into the table and
    // outlives it.
    const std::string lowered = asciiLowercased(extension);
    const auto& map = registry().byExtension;
    const auto found = map.find(std::string_view(lowered));
    // Every row in the table carries the data flag at present, so this second test takes effect
    // only if a row without it is added. Such a type would still be found by identifier.
    if (found == map.end() || !found->second->conformsTo(ConformsToData)) {
        return nullptr;
    }
    return found->second;
}

}  // namespace sorvi::previews
