/*
 * Checks how a file is sorted into a cleanup category from its extension, a declared type and its
 * first bytes. Helpers build byte strings with just enough structure for a signature, and a table
 * runs them through classify without touching the disk. The later tests go through classifyFile
 * and readContentPrefix on real files in a temporary folder, where a file whose content may not be
 * read falls back to its name. The last test covers pathExtension on its own.
 */
#include "core/previews/CategoryCleanupClassifier.h"

#include <gtest/gtest.h>

#include <string>

#include <sys/stat.h>

#include "core/previews/CategoryContentTypes.h"
#include "platform/testing/TempDir.h"

namespace sorvi::previews {
namespace {

using Kind = CategoryCleanupKind;
using namespace std::string_literals;

// The size field matches the whole string: 4 + 4 + 4 + 12 bytes is 24, or 0x18, for a
// four-character brand. The s suffix is needed because a plain literal would end at its first zero
// byte.
std::string ftyp(std::string_view brand) {
    return "\0\0\0\x18"s + "ftyp" + std::string(brand) + std::string(12, '\0');
}

// Puts the byte 0x47 at two chosen offsets in otherwise neutral filler. A second offset past the
// end is left out, so length 188 with offsets 0 and 188 yields one marker while 189 yields two;
// first is not checked and must be below length.
std::string transportStream(std::size_t length, std::size_t first, std::size_t second) {
    std::string bytes(length, '\x01');
    bytes[first] = 0x47;
    if (second < length) bytes[second] = 0x47;
    return bytes;
}

struct EvidenceCase {
    const char* name;
    std::string extension;
    std::optional<std::string> declaredType;
    std::optional<std::string> prefix;
    Kind expected;
};

TEST(CategoryCleanupClassifierTest, WeighsExtensionDeclaredTypeAndContent) {
    const std::string png = "\x89PNG\r\n\x1A\n"s + std::string(8, '\0');
    // Twelve of these 14 bytes lie outside ASCII, so the text falls short of the share that ts
    // needs to count as source text. The bom row below has 9 ASCII letters and one stray byte
    // after its three-byte mark, and passes.
    const std::string chineseText = "\xE4\xB8\xAD\xE6\x96\x87\xE6\x96\x87\xE6\x9C\xAC"s + "ab";
    const std::vector<EvidenceCase> cases{
        {"capitals and trailing space", "JPG ", std::nullopt, std::nullopt, Kind::Photos},
        {"ts with source text", "ts", std::nullopt, "export const a = 1;\n"s, Kind::Documents},
        {"ts with sync bytes", "ts", std::nullopt, transportStream(189, 0, 188), Kind::Videos},
        {"ts without content", "ts", std::nullopt, std::nullopt, Kind::Other},
        {"ts ignores declared type", "ts", "public.movie"s, std::nullopt, Kind::Other},
        {"188 bytes are no stream", "bin", std::nullopt, transportStream(188, 0, 188), Kind::Other},
        {"192-byte packets", "", std::nullopt, transportStream(197, 4, 196), Kind::Videos},
        {"stream wins over extension", "mp3", std::nullopt, transportStream(189, 0, 188), Kind::Videos},
        {"mp4 with audio brand", "mp4", std::nullopt, ftyp("M4A "), Kind::Other},
        {"mp4 with video brand", "mp4", std::nullopt, ftyp("isom"), Kind::Videos},
        {"heic brand", "", std::nullopt, ftyp("heic"), Kind::Photos},
        {"unknown brand", "", std::nullopt, ftyp("zzzz"), Kind::Other},
        {"brand is case-sensitive", "", std::nullopt, ftyp("m4a "), Kind::Other},
        {"jpg holding png", "jpg", std::nullopt, png, Kind::Photos},
        {"pdf without extension", "", std::nullopt, "%PDF-1.7\n"s, Kind::Documents},
        {"nothing matches", "", std::nullopt, "\x01\x02\x03"s, Kind::Other},
        {"mp3 declared as movie", "mp3", "public.movie"s, std::nullopt, Kind::Other},
        {"unknown declared type is ignored", "mp3", "com.example.nothing"s, std::nullopt, Kind::Music},
        {"declared type alone", "", "public.jpeg"s, std::nullopt, Kind::Photos},
        {"bom and mostly ascii", "ts", std::nullopt, "\xEF\xBB\xBF"s + std::string(9, 'a') + "\x80", Kind::Documents},
        {"chinese text fails the share", "ts", std::nullopt, chineseText, Kind::Other},
        {"avi riff matches no signature", "avi", std::nullopt, "RIFF\x10\0\0\0AVI LIST"s, Kind::Videos},
        {"riff with unknown form", "", std::nullopt, "RIFF\x10\0\0\0AVI LIST"s, Kind::Other},
        {"wave", "", std::nullopt, "RIFF\x10\0\0\0WAVEfmt "s, Kind::Music},
        {"webp", "webp", std::nullopt, "RIFF\x10\0\0\0WEBPVP8 "s, Kind::Photos},
        {"zip container as document", "docx", std::nullopt, "PK\x03\x04rest"s, Kind::Documents},
        {"empty prefix counts as none", "flac", std::nullopt, ""s, Kind::Music},
        {"text prefix alone decides nothing", "", std::nullopt, "hello"s, Kind::Other},
        {"source extension via type registry", "py", std::nullopt, std::nullopt, Kind::Documents},
    };
    for (const EvidenceCase& c : cases) {
        std::optional<std::string_view> type;
        // The views borrow from the strings in cases, which outlives the loop; an absent value
        // stays distinct from an empty one, as the empty prefix row needs.
        if (c.declaredType) type = *c.declaredType;
        std::optional<std::string_view> prefix;
        if (c.prefix) prefix = *c.prefix;
        EXPECT_EQ(CategoryCleanupClassifier::classify(c.extension, type, prefix), c.expected) << c.name;
    }
}

TEST(CategoryCleanupClassifierTest, ReadsContentOnlyWhenAllowedAndOnlyFromRegularFiles) {
    testing::TempDir dir;
    dir.writeFile("clip.ts", transportStream(400, 0, 188));
    dir.writeFile("report", "%PDF-1.4 body");
    dir.makeSymlink(dir / "report", "link-to-report");

    EXPECT_EQ(CategoryCleanupClassifier::classifyFile(dir / "clip.ts", std::nullopt, true), Kind::Videos);
    EXPECT_EQ(CategoryCleanupClassifier::classifyFile(dir / "clip.ts", std::nullopt, false), Kind::Other);
    EXPECT_EQ(CategoryCleanupClassifier::classifyFile(dir / "report", std::nullopt, true), Kind::Documents);
    // A link is never followed to read its target.
    EXPECT_EQ(CategoryCleanupClassifier::classifyFile(dir / "link-to-report", std::nullopt, true), Kind::Other);
    EXPECT_FALSE(CategoryCleanupClassifier::readContentPrefix(dir / "link-to-report").has_value());
    // A folder or a missing file is classified from its name alone.
    EXPECT_EQ(CategoryCleanupClassifier::classifyFile(dir.path(), std::nullopt, true), Kind::Other);
    EXPECT_EQ(CategoryCleanupClassifier::classifyFile(dir / "gone.png", std::nullopt, true), Kind::Photos);
    // The file holds 400 bytes, so 256 is the cap on what is read; the second marker at 188 still
    // falls inside it.
    EXPECT_EQ(CategoryCleanupClassifier::readContentPrefix(dir / "clip.ts")->size(), 256u);
}

TEST(CategoryCleanupClassifierTest, ReadingAFifoNeverBlocks) {
    testing::TempDir dir;
    const std::string fifo = dir / "pipe.mp3";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opening a pipe for reading normally waits for a writer, and none exists here, so a blocking
    // open would hang the test instead of failing it.
    EXPECT_FALSE(CategoryCleanupClassifier::readContentPrefix(fifo).has_value());
    EXPECT_EQ(CategoryCleanupClassifier::classifyFile(fifo, std::nullopt, true), Kind::Music);
}

TEST(CategoryCleanupClassifierTest, PathExtensionFollowsFileNameRules) {
    // The trailing space is kept; trimming and case folding are left to classify, as its first
    // table row shows.
    EXPECT_EQ(pathExtension("/a/photo.JPG "), "JPG ");
    EXPECT_EQ(pathExtension("/a/archive.tar.gz"), "gz");
    EXPECT_EQ(pathExtension("/a/.bashrc"), "");
    EXPECT_EQ(pathExtension("/a/trailing."), "");
    EXPECT_EQ(pathExtension("/a.d/noext"), "");
    EXPECT_EQ(pathExtension("/a/b.app/"), "app");
}

}  // namespace
}  // namespace sorvi::previews
