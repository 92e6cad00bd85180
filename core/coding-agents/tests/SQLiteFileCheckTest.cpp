/*
 * Checks the verdicts of SQLiteFileCheck on databases that SQLite itself wrote and on copies
 * altered byte by byte. buildStructuredDatabase makes the base file; the tests then patch header
 * fields, free-list entries or whole pages and expect a sound, unsupported or damaged verdict. The
 * last test uses SQLite's integrity check as the reference and also punches out free pages to see
 * that no readable content changes. Database connections are closed before the raw file is read or
 * changed.
 */
#include "core/coding-agents/SQLiteFileCheck.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>

#include <gtest/gtest.h>

#include "core/coding-agents/CursorChatFreePages.h"
#include "core/coding-agents/tests/ChatFixture.h"
#include "platform/RandomAccessFile.h"
#include "platform/testing/TempDir.h"

namespace sorvi::codingagents {
namespace {

using sorvi::testing::TempDir;
using testing::FixtureDb;
using VerdictKind = SQLiteFileCheck::Verdict::Kind;

using sorvi::testing::writeFileAt;

SQLiteFileCheck::Verdict checkFile(const std::string& path) {
    auto file = platform::RandomAccessFile::open(path, platform::RandomAccessFile::Access::ReadOnly);
    EXPECT_TRUE(file.ok());
    // EXPECT_TRUE records a failed open but lets the function go on, so this return keeps the
    // missing file from being dereferenced.
    if (!file) return SQLiteFileCheck::Verdict::unsupported("open");
    return SQLiteFileCheck::run(*file, 3, {});
}

// A database with every structure the check follows: table and index b-trees of several levels,
// overflow chains, a view and a trigger (schema rows without a root page) and a free list.
void buildStructuredDatabase(const std::string& path, int pageSize) {
    FixtureDb db(path);
    // These settings have to precede the first table, because the page size and auto-vacuum mode
    // are fixed once the database has content. Without auto-vacuum, deleted rows leave their pages
    // on the free list instead of shrinking the file.
    db.exec("PRAGMA page_size = " + std::to_string(pageSize) + "; PRAGMA auto_vacuum = NONE; PRAGMA secure_delete = OFF");
    db.createEditorTables();
    db.exec("CREATE INDEX headersByDate ON composerHeaders (createdAt, composerId)");
    db.exec("CREATE VIEW recent AS SELECT * FROM composerHeaders WHERE createdAt > 10");
    db.exec("CREATE TRIGGER keepItems AFTER DELETE ON ItemTable BEGIN SELECT 1; END");
    db.exec("BEGIN");
    for (int i = 0; i < 400; ++i) {
        // Every tenth value is large: 3000 bytes for i = 0 and 3000 + 390 * 7 = 5730 for i = 390,
        // more than a page of 512, 1024 or 4096 bytes can hold, which forces overflow chains. The
        // others stay between 41 and 89 bytes and fill the b-trees with many small cells.
        const std::size_t size = i % 10 == 0 ? 3000 + static_cast<std::size_t>(i) * 7 : 40 + static_cast<std::size_t>(i % 50);
        db.put("bubbleId:c" + std::to_string(i % 7) + ":" + std::to_string(i), testing::fixtureValue(size, static_cast<std::uint32_t>(i)));
        if (i % 4 == 0) db.header("c" + std::to_string(i), i, i + 1, testing::fixtureValue(60, static_cast<std::uint32_t>(i)));
    }
    db.exec("COMMIT");
    // The semicolon is the character right after the colon, so this range takes in every key
    // starting with bubbleId:c3: and no other. It removes the 57 rows where i % 7 is 3, among them
    // large ones such as i = 10, and their pages become the free list.
    db.exec("DELETE FROM cursorDiskKV WHERE key >= 'bubbleId:c3:' AND key < 'bubbleId:c3;'");
}

TEST(SQLiteFileCheckTest, AcceptsSoundFilesOfEveryPageSize) {
    TempDir dir;
    for (const int pageSize : {512, 1024, 4096, 65536}) {
        const std::string path = dir / ("db" + std::to_string(pageSize));
        buildStructuredDatabase(path, pageSize);
        {
            FixtureDb db(path);
            // Without free pages the free-list part of the check would go untested, so the fixture
            // is verified first.
            ASSERT_GT(db.count("PRAGMA freelist_count"), 0) << pageSize;
            ASSERT_EQ(db.integrityCheck(), std::vector<std::string>{"ok"});
        }
        std::vector<double> reports;
        std::mutex lock;
        auto file = platform::RandomAccessFile::open(path, platform::RandomAccessFile::Access::ReadOnly);
        ASSERT_TRUE(file.ok());
        const auto verdict = SQLiteFileCheck::run(*file, 8, [&](double f) {
            // The lock keeps the vector intact should the check report progress from several
            // threads at once.
            const std::lock_guard guard(lock);
            reports.push_back(f);
        });
        EXPECT_EQ(verdict, SQLiteFileCheck::Verdict::sound()) << pageSize << ": " << verdict.detail;
        // At least three reports are required so that something precedes the closing pair of 0.95
        // and 1.0; it also keeps the index below in range.
        ASSERT_GE(reports.size(), 3u);
        EXPECT_EQ(reports[reports.size() - 2], 0.95);
        EXPECT_EQ(reports.back(), 1.0);
    }
    const std::string single = dir / "single";
    { FixtureDb db(single); db.exec("PRAGMA user_version = 1"); }
    EXPECT_EQ(checkFile(single), SQLiteFileCheck::Verdict::sound());
}

// SQLite stores its integers with the high byte first, so 258 is written as 0, 0, 1, 2. The caller
// must leave four bytes of room from the given offset.
void putBe32(std::string& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (24 - 8 * i));
}

TEST(SQLiteFileCheckTest, RefusesHeadersItDoesNotHandle) {
    TempDir dir;
    buildStructuredDatabase(dir / "base", 1024);
    const std::string base = sorvi::testing::readFileText(dir / "base");
    struct Case {
        const char* name;
        std::function<void(std::string&)> change;
        SQLiteFileCheck::Verdict expected;
    };
    // Bytes 16 and 17 hold the page size: 1, 0 reads as 256, which is too small, and 6, 0 as 1536,
    // which is no power of two. Changing byte 95 makes the stored page count stale, as it no
    // longer matches the change counter. One byte too few is refused, yet 5000 extra bytes after
    // the last counted page are accepted.
    const std::vector<Case> cases{
        {"short", [](std::string& b) { b.resize(99); }, SQLiteFileCheck::Verdict::unsupported("not a database")},
        {"magic", [](std::string& b) { b[0] = 's'; }, SQLiteFileCheck::Verdict::unsupported("not a database")},
        {"page size 256", [](std::string& b) { b[16] = 1; b[17] = 0; }, SQLiteFileCheck::Verdict::unsupported("header")},
        {"page size 1536", [](std::string& b) { b[16] = 6; b[17] = 0; }, SQLiteFileCheck::Verdict::unsupported("header")},
        {"stale page count", [](std::string& b) { b[95] = static_cast<char>(b[95] + 1); }, SQLiteFileCheck::Verdict::unsupported("header")},
        {"zero pages", [](std::string& b) { putBe32(b, 28, 0); }, SQLiteFileCheck::Verdict::unsupported("header")},
        {"auto-vacuum", [](std::string& b) { putBe32(b, 52, 3); }, SQLiteFileCheck::Verdict::unsupported("auto-vacuum")},
        {"truncated", [](std::string& b) { b.resize(b.size() - 1); }, SQLiteFileCheck::Verdict::unsupported("file size")},
        {"longer", [](std::string& b) { b.append(5000, '\0'); }, SQLiteFileCheck::Verdict::sound()},
        {"free count", [](std::string& b) { putBe32(b, 36, static_cast<std::uint32_t>(static_cast<unsigned char>(b[39]) + 1)); },
         SQLiteFileCheck::Verdict::damaged("free list count")},
        {"trunk is page 1", [](std::string& b) { putBe32(b, 32, 1); }, SQLiteFileCheck::Verdict::damaged("free list trunk 1")},
    };
    for (const Case& c : cases) {
        std::string bytes = base;
        c.change(bytes);
        writeFileAt(dir / "copy", bytes);
        EXPECT_EQ(checkFile(dir / "copy"), c.expected) << c.name << ": " << checkFile(dir / "copy").detail;
    }
}

TEST(SQLiteFileCheckTest, FindsPagesThatAreNeverUsedOrUsedTwice) {
    TempDir dir;
    buildStructuredDatabase(dir / "base", 1024);
    std::string bytes = sorvi::testing::readFileText(dir / "base");
    const std::size_t pageSize = 1024;
    const std::uint32_t firstTrunk = (std::uint32_t{static_cast<unsigned char>(bytes[32])} << 24) |
                                     (std::uint32_t{static_cast<unsigned char>(bytes[33])} << 16) |
                                     (std::uint32_t{static_cast<unsigned char>(bytes[34])} << 8) | static_cast<unsigned char>(bytes[35]);
    ASSERT_NE(firstTrunk, 0u);
    // Pages are numbered from 1, so page 3 starts at 2 * 1024 = 2048. A trunk page begins with the
    // next trunk's number and its leaf count, four bytes each, followed by the leaf numbers.
    const std::size_t trunk = (firstTrunk - 1) * pageSize;
    // The two low bytes are enough: a 1024-byte trunk has room for at most 1024 / 4 - 2 = 254
    // leaves.
    const std::uint32_t leaves = (std::uint32_t{static_cast<unsigned char>(bytes[trunk + 6])} << 8) | static_cast<unsigned char>(bytes[trunk + 7]);
    ASSERT_GE(leaves, 2u);
    // Forget the last leaf: that page is then in no structure at all.
    std::string forgotten = bytes;
    const std::size_t lastLeafAt = trunk + 8 + 4 * (leaves - 1);
    const std::uint32_t lastLeaf = (std::uint32_t{static_cast<unsigned char>(forgotten[lastLeafAt + 2])} << 8) |
                                   static_cast<unsigned char>(forgotten[lastLeafAt + 3]);
    // The trunk's leaf count and the header's total have to drop together. If just one changed,
    // the file would have a wrong free list count as well as the unused page.
    putBe32(forgotten, trunk + 4, leaves - 1);
    putBe32(forgotten, 36, static_cast<std::uint32_t>(static_cast<unsigned char>(forgotten[39]) - 1));
    writeFileAt(dir / "forgotten", forgotten);
    EXPECT_EQ(checkFile(dir / "forgotten"), SQLiteFileCheck::Verdict::damaged("page " + std::to_string(lastLeaf) + " is never used"));
    // List page 2 (a live b-tree page) as a free leaf: used twice.
    std::string twice = bytes;
    // This overwrites the first leaf's number, so that leaf is now in no structure while page 2 is
    // in two. With two faults in the file, only the kind of verdict is compared.
    putBe32(twice, trunk + 8, 2);
    writeFileAt(dir / "twice", twice);
    EXPECT_EQ(checkFile(dir / "twice").kind, VerdictKind::Damaged);
}

// Reads the rows of the three tables and the schema text, so two dumps of one file can be compared
// before and after its free pages are punched out.
std::string contentDump(const std::string& path) {
    FixtureDb db(path);
    return db.dump("SELECT key, value FROM cursorDiskKV") + db.dump("SELECT * FROM composerHeaders") +
           db.dump("SELECT * FROM ItemTable") + db.dump("SELECT name, sql FROM sqlite_master");
}

// Corrupted copies against SQLite's own integrity check: whenever the structure check calls a copy
// sound, SQLite must find no fault in which page belongs where, and punching out the free pages
// must change neither SQLite's verdict nor anything a query reads.
TEST(SQLiteFileCheckTest, NeverCallsACorruptedCopySoundWhenSqliteFindsPagesMisplaced) {
    TempDir dir;
    buildStructuredDatabase(dir / "base", 1024);
    const std::string base = sorvi::testing::readFileText(dir / "base");
    const std::size_t pageSize = 1024;
    const std::size_t pages = base.size() / pageSize;
    // SORVI_FUZZ_COPIES and SORVI_FUZZ_SEED widen a local exploration; the suite runs the fixed set.
    const char* copiesText = std::getenv("SORVI_FUZZ_COPIES");
    const char* seedText = std::getenv("SORVI_FUZZ_SEED");
    const int copies = copiesText ? std::atoi(copiesText) : 300;
    // A fixed seed repeats the same copies on each run. Another standard library may still produce
    // different ones, because the results of uniform_int_distribution are not prescribed.
    std::mt19937 random(seedText ? static_cast<std::uint32_t>(std::atoi(seedText)) : 20261213u);
    // Gives 0 to bound - 1, both included. The bound must be at least 1, since 0 would wrap around
    // to the largest size.
    auto pick = [&random](std::size_t bound) { return std::uniform_int_distribution<std::size_t>(0, bound - 1)(random); };
    int sound = 0;
    int refused = 0;
    for (int copy = 0; copy < copies; ++copy) {
        std::string bytes = base;
        // The strategies take turns, so the default 300 copies give 50 of each. All of them keep
        // the file's length, which the byte-by-byte comparison with base relies on.
        const int strategy = copy % 6;
        switch (strategy) {
        case 0:  // a few random bytes anywhere
            for (std::size_t n = 1 + pick(3); n > 0; --n) bytes[pick(bytes.size())] = static_cast<char>(pick(256));
            break;
        case 1: {  // a page-number-like word somewhere in a page
            const std::size_t at = pick(pages) * pageSize + pick(pageSize / 4) * 4;
            // The range runs from 0 to pages + 2, so the word may also name no page or one past
            // the end.
            putBe32(bytes, at, static_cast<std::uint32_t>(pick(pages + 3)));
            break;
        }
        case 2: {  // one page copied over another
            const std::size_t from = pick(pages) * pageSize;
            // Page 1 is never the target, which leaves the file header whole. Source and target
            // may be the same page, and the copy then equals base.
            const std::size_t to = (1 + pick(pages - 1)) * pageSize;
            bytes.replace(to, pageSize, base, from, pageSize);
            if (std::getenv("SORVI_FUZZ_DEBUG")) std::fprintf(stderr, "copy %d: page %zu over page %zu\n", copy, from / pageSize + 1, to / pageSize + 1);
            break;
        }
        case 3:  // free-list fields of the header
            putBe32(bytes, pick(2) == 0 ? 32 : 36, static_cast<std::uint32_t>(pick(pages + 2)));
            break;
        case 4: {  // a page of zeros
            const std::size_t at = (1 + pick(pages - 1)) * pageSize;
            std::memset(bytes.data() + at, 0, pageSize);
            break;
        }
        default: {  // a cell pointer or a page header byte of a b-tree page
            const std::size_t page = pick(pages);
            // On page 1 the b-tree header comes after the 100-byte file header.
            const std::size_t h = page == 0 ? 100 : 0;
            // The 28 bytes cover the 12-byte header of an interior page and eight two-byte cell
            // pointers. A leaf's header is four bytes shorter, so there they reach ten pointers.
            bytes[page * pageSize + h + pick(12 + 2 * 8)] = static_cast<char>(pick(256));
            break;
        }
        }
        const std::string path = dir / "copy";
        writeFileAt(path, bytes);
        const auto verdict = checkFile(path);
        // A refusal needs no comparison with SQLite, because the property under test concerns only
        // copies that are called sound.
        if (!verdict.isSound()) {
            ++refused;
            continue;
        }
        ++sound;
        std::vector<std::string> messages;
        std::string before;
        {
            FixtureDb db(path);
            messages = db.integrityCheck();
        }
        // Taken before the punching below, as the state that the later dump must equal.
        before = contentDump(path);
        for (const std::string& message : messages) {
            std::string changed;
            // Lists the altered bytes as page@offset for the failure message: byte 2050 appears as
            // 3@2. The list stops growing at about 200 characters.
            for (std::size_t i = 0; i < bytes.size() && changed.size() < 200; ++i) {
                if (bytes[i] != base[i]) changed += " " + std::to_string(i / pageSize + 1) + "@" + std::to_string(i % pageSize);
            }
            if (!testing::isRecordLevelMessage(message) && std::getenv("SORVI_FUZZ_KEEP")) {
                writeFileAt(std::string(std::getenv("SORVI_FUZZ_KEEP")) + "/copy" + std::to_string(copy), bytes);
                writeFileAt(std::string(std::getenv("SORVI_FUZZ_KEEP")) + "/base", base);
            }
            // Faults inside records are tolerated, since the check vouches for which page belongs
            // where and not for the content of rows.
            EXPECT_TRUE(testing::isRecordLevelMessage(message)) << "copy " << copy << " (strategy " << strategy << "): " << message
                                                       << " changed:" << changed;
        }
        {
            auto file = platform::RandomAccessFile::open(path, platform::RandomAccessFile::Access::ReadWrite);
            ASSERT_TRUE(file.ok());
            auto punched = CursorChatFreePages::punchFreePages(*file);
            EXPECT_TRUE(punched.ok()) << "copy " << copy;
        }
        {
            FixtureDb db(path);
            // Compared with the earlier messages and not with "ok", because a sound copy may carry
            // record-level faults from the start.
            EXPECT_EQ(db.integrityCheck(), messages) << "copy " << copy;
        }
        EXPECT_EQ(contentDump(path), before) << "copy " << copy;
    }
    // Both answers occur, so the comparison above is not vacuous.
    EXPECT_GT(sound, 20);
    // Both limits together need at least 42 copies, so a smaller SORVI_FUZZ_COPIES fails here
    // whatever the check answers.
    EXPECT_GT(refused, 20);
}

}  // namespace
}  // namespace sorvi::codingagents
