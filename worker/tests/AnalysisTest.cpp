/*
 * Tests folder analysis from outside, by running the worker as a process of its own on trees built
 * in a temporary folder and judging the JSON lines it writes. runAnalysis sends the line made by
 * analysisLine and collects the parsed events in a WorkerRun, which the tests then search by type.
 * Tests that need a setup hook, the raw output or a cancel line drive WorkerProcess directly.
 * Expected sizes are mostly taken from the file system, since allocation differs between systems.
 * The index tests also hand over a SQLite file and reopen it after the worker has ended.
 */
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/testing/TempDir.h"
#include "worker/src/lib/JsonText.h"
#include "worker/tests/TestJson.h"
#include "worker/tests/WorkerProcess.h"

namespace sorvi::worker {
namespace {

using sorvi::testing::TempDir;
using testing::Envelope;
using testing::parseEnvelope;
using testing::WorkerProcess;

// jsonString supplies the quotes as well as the escapes, so the path is appended bare. An empty
// indexPath leaves the member out altogether. The requestID is fixed at "a1", and a cancel line
// has to repeat it to match.
std::string analysisLine(const std::string& path, const std::string& indexPath = {}) {
    std::string line = R"({"schemaVersion":"1","requestID":"a1","operation":{"kind":"analysis","path":)" + jsonString(path);
    if (!indexPath.empty()) line += ",\"indexPath\":" + jsonString(indexPath);
    return line + "}}";
}

// The two numbers treat hard links differently: files counts each name, bytes counts each file
// once.
struct Oracle {
    std::int64_t bytes = 0;
    std::int64_t files = 0;
};

// Allocated bytes of the regular files below `root` on its device, hard links once, as find
// reports them (%b: 512-byte blocks).
Oracle findOracle(const std::string& root) {
    // Device, inode, link count and blocks are printed, but no names, so a name holding a newline
    // cannot upset the reading below. -xdev keeps find on the device of the root.
    const std::string out = testing::runProgram({"/usr/bin/find", root, "-xdev", "-type", "f", "-printf", "%D %i %n %b\n"});
    Oracle oracle;
    std::set<std::pair<std::string, std::string>> seen;
    std::istringstream lines(out);
    std::string device, inode;
    long long links = 0, blocks = 0;
    while (lines >> device >> inode >> links >> blocks) {
        // Counted before the duplicate test: a file with three names adds 3 to files and its
        // blocks once to bytes.
        ++oracle.files;
        // The device is part of the key because an inode number is unique only within its file
        // system.
        if (links > 1 && !seen.insert({device, inode}).second) continue;
        oracle.bytes += blocks * 512;
    }
    return oracle;
}

struct WorkerRun {
    // Stays -1 until a worker has run, so an unused run does not look like a success.
    int status = -1;
    std::vector<Envelope> events;
    std::string describe;

    // Keeps the order of the output. The pointers refer into `events`, so the run must outlive
    // them and its events must not change meanwhile.
    [[nodiscard]] std::vector<const Envelope*> ofType(std::string_view type) const {
        std::vector<const Envelope*> found;
        for (const auto& e : events) {
            if (e.type() == type) found.push_back(&e);
        }
        return found;
    }
    // Gives nullptr when no items event was sent; tests that go on to use the result after a
    // doubtful run assert on it first.
    [[nodiscard]] const JsonNode* analysis() const {
        const auto items = ofType("items");
        return items.empty() ? nullptr : testing::member(items[0]->event(), "analysis");
    }
};

WorkerRun runAnalysis(const std::string& path, const std::string& indexPath = {}, const std::vector<std::string>& env = {}) {
    WorkerProcess process(env);
    WorkerRun run;
    run.status = runRequestLine(process, analysisLine(path, indexPath));
    run.describe = process.describe();
    for (const auto& line : process.lines()) {
        run.events.push_back(parseEnvelope(line));
        // EXPECT, not ASSERT: the fatal macros need a function that returns void. The bad line is
        // kept as an event and the remaining ones are still read.
        EXPECT_TRUE(run.events.back().valid) << "not one JSON object: " << line;
    }
    return run;
}

// Hundreds of files with the cases that trip analysers: hard links inside and across
// folders, symbolic links to a file and a folder, a sparse file, names that are not UTF-8 or
// hold a newline or a quote, and an empty folder.
void buildTree(const TempDir& dir) {
    // Makes 20 × 15 = 300 files of 0 to 29,900 bytes. The folders made here, such as dir0/sub0,
    // dir3 and dir4/sub1, must exist before the links below can be placed in them.
    for (int d = 0; d < 20; ++d) {
        const std::string folder = "dir" + std::to_string(d) + "/sub" + std::to_string(d % 3);
        for (int f = 0; f < 15; ++f) dir.writeFile(folder + "/f" + std::to_string(f), std::string(100 * (d * 15 + f), 'a'));
    }
    // This file and the next two are above 1 MiB (1,572,864, 1,228,800 and 1,126,400 bytes), so
    // they are the ones that should get file rows.
    sorvi::testing::writeFileAt(dir / "dir0/large.bin", std::string(1536 * 1024, 'x'));
    sorvi::testing::writeFileAt(dir / "dir1/new\nline", std::string(1200 * 1024, 'x'));
    sorvi::testing::writeFileAt(dir / "dir2/bad\xff\xfe name", std::string(1100 * 1024, 'x'));
    dir.writeFile("q\"uote", "quoted");
    // Together with the next link this gives large.bin three names: two under dir0 and one under
    // dir3. The link in dir4 covers two names within a single folder.
    ASSERT_EQ(::link((dir / "dir0/large.bin").c_str(), (dir / "dir3/hard-link.bin").c_str()), 0);
    ASSERT_EQ(::link((dir / "dir0/large.bin").c_str(), (dir / "dir0/sub0/third-link.bin").c_str()), 0);
    ASSERT_EQ(::link((dir / "dir4/sub1/f3").c_str(), (dir / "dir4/sub1/f3-again").c_str()), 0);
    dir.makeSymlink(dir / "dir0/large.bin", "link-to-file");
    dir.makeSymlink(dir / "dir1", "link-to-dir");
    const int fd = ::open((dir / "sparse.img").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    // The file becomes 64 MiB long, but just its last 3 bytes are written. An analyser that added
    // up lengths instead of allocated blocks would be far off, and would also list it among the
    // large files.
    ASSERT_EQ(::ftruncate(fd, 64 * 1024 * 1024), 0);
    ASSERT_EQ(::pwrite(fd, "end", 3, 64 * 1024 * 1024 - 3), 3);
    ::close(fd);
    dir.makeDir("empty");
    // 0xC3 opens a two-byte character, but "(" cannot continue it, so the single byte is
    // ill-formed and the bracket survives.
    dir.makeDir("bad\xc3(dir");
    dir.writeFile("bad\xc3(dir/inside", std::string(5000, 'b'));
}

TEST(FolderAnalysisTest, TotalsMatchAnIndependentOracle) {
    TempDir dir;
    buildTree(dir);
    const Oracle oracle = findOracle(dir.path());
    // Guards against an empty comparison: if find had printed nothing, zeros could match zeros.
    // The tree holds 309 regular files, the 300 of the loop and nine more.
    ASSERT_GT(oracle.files, 300);
    const WorkerRun run = runAnalysis(dir.path());
    ASSERT_EQ(run.status, 0) << run.describe;
    const JsonNode* analysis = run.analysis();
    ASSERT_NE(analysis, nullptr) << run.describe;
    EXPECT_EQ(testing::integer(testing::member(analysis, "total_size")), oracle.bytes);
    EXPECT_EQ(testing::integer(testing::member(analysis, "total_files")), oracle.files);
    EXPECT_FALSE(testing::boolean(testing::member(run.ofType("completed").at(0)->event(), "partial")));

    // Every top-level entry is listed (fewer than 80), so their sizes add up to the total;
    // the symbolic links are entries of size 0 that are not folders.
    std::int64_t sum = 0;
    // The pointers refer into `run`, which lives to the end of the test. The tree has 26 entries
    // at the top: 20 numbered folders, two symbolic links, two files and two more folders.
    std::map<std::string, const JsonNode*> byName;
    for (const auto& entry : testing::member(analysis, "entries")->items) {
        sum += testing::integer(testing::member(&entry, "size"));
        byName[testing::text(testing::member(&entry, "name"))] = &entry;
    }
    EXPECT_EQ(sum, oracle.bytes);
    ASSERT_TRUE(byName.count("link-to-dir"));
    EXPECT_EQ(testing::integer(testing::member(byName["link-to-dir"], "size")), 0);
    EXPECT_FALSE(testing::boolean(testing::member(byName["link-to-dir"], "is_dir")));
    EXPECT_TRUE(byName.count("q\"uote"));
    EXPECT_TRUE(byName.count("bad\xEF\xBF\xBD(dir")) << "invalid UTF-8 is shown with U+FFFD";

    // Large files: the newline name arrives intact after escaping; a hard-linked file
    // appears once with its bytes (the other links count 0 bytes).
    std::multiset<std::string> large;
    for (const auto& entry : testing::member(analysis, "large_files")->items) large.insert(testing::text(testing::member(&entry, "name")));
    EXPECT_EQ(large.count("new\nline"), 1u);
    EXPECT_EQ(large.count("bad\xEF\xBF\xBD\xEF\xBF\xBD name"), 1u);

    // Rows: one per folder below the root, one per file above 1,048,575 counted bytes.
    std::size_t directoryRows = 0, fileRows = 0;
    // Rows may be spread over several events, so they are added up across them.
    for (const auto* event : run.ofType("analysis_index")) {
        for (const auto& row : testing::member(event->event(), "records")->items) {
            (testing::boolean(testing::member(&row, "isDirectory")) ? directoryRows : fileRows)++;
        }
    }
    // -mindepth 1 leaves out the root, which has no row of its own. Counting newlines counts
    // folders, as the one name with a newline belongs to a file; links to folders are not of type
    // d.
    const std::string dirs = testing::runProgram({"/usr/bin/find", dir.path(), "-xdev", "-mindepth", "1", "-type", "d"});
    EXPECT_EQ(directoryRows, static_cast<std::size_t>(std::count(dirs.begin(), dirs.end(), '\n')) - 0 /* newline-free names */);
    // The other two names of large.bin count 0 bytes and so stay below the limit, as does the
    // sparse file with its few allocated blocks.
    EXPECT_EQ(fileRows, 3u) << "large.bin once, new\\nline and the invalid name";
}

// Names reach the output line byte for byte as the escaper writes them: control characters as
// \b \t \n \f \r or \u00xx, '"' and '\' behind a backslash, U+007F and valid UTF-8 as they are,
// and each maximal ill-formed sequence as one U+FFFD.
TEST(FolderAnalysisTest, NamesAreWrittenIntoTheOutputLineEscapedExactly) {
    TempDir dir;
    // `written` is the text expected between the quotes of the raw line, not the value after
    // parsing.
    struct Case {
        std::string name;
        std::string written;
    };
    const std::string replacement = "\xEF\xBF\xBD";
    // A cut-off E2 82 is one ill-formed sequence and gives one U+FFFD. ED cannot be followed by
    // A0, so the three bytes of the surrogate give three, and C0 is never valid, so the overlong
    // form gives two.
    const std::vector<Case> cases{
        {"ctl\x01\x1f", R"(ctl\u0001\u001f)"},
        {"ws\b\t\n\f\r.", R"(ws\b\t\n\f\r.)"},
        {"q\"b\\s", R"(q\"b\\s)"},
        {"del\x7f", "del\x7f"},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"bad\xff\xfe", "bad" + replacement + replacement},
        {"cut\xE2\x82", "cut" + replacement},
        {"surrogate\xED\xA0\x80", "surrogate" + replacement + replacement + replacement},
        {"overlong\xC0\xAF", "overlong" + replacement + replacement},
        {"mix\xC3\xA9\x01\xff\"z", "mix\xC3\xA9\\u0001" + replacement + "\\\"z"},
    };
    for (const Case& c : cases) dir.writeFile(c.name, "x");
    WorkerProcess process;
    ASSERT_EQ(runRequestLine(process, analysisLine(dir.path())), 0) << process.describe();
    std::string items;
    // Parsing serves to tell the type; the raw line is what is kept, because a parsed name would
    // no longer show how it was escaped.
    for (const auto& line : process.lines()) {
        if (parseEnvelope(line).type() == "items") items = line;
    }
    ASSERT_FALSE(items.empty()) << process.describe();
    for (const Case& c : cases) {
        // The key and the closing quote are part of the search, so a name that merely begins like
        // the expected one does not match.
        EXPECT_NE(items.find("\"name\":\"" + c.written + "\""), std::string::npos) << c.written << "\n" << items;
    }
}

// A file with links in several folders counts its bytes once, in the link with the smallest
// path, whatever order the walker threads deliver the folders in: folder sizes and rows are the
// same on every run.
TEST(FolderAnalysisTest, AFileLinkedFromSeveralFoldersCountsInItsSmallestPathOnEveryRun) {
    TempDir dir;
    // The data is written under b and linked into a and c afterwards. The folder expected to
    // count, a, is therefore not the one where the file was first created.
    for (int i = 0; i < 40; ++i) {
        const std::string name = "d" + std::to_string(i) + "/f";
        dir.writeFile("tree/b/" + name, std::string(40 * 1024, 'x'));
        dir.makeDir("tree/a/d" + std::to_string(i));
        dir.makeDir("tree/c/d" + std::to_string(i));
        ASSERT_EQ(::link((dir / ("tree/b/" + name)).c_str(), (dir / ("tree/a/" + name)).c_str()), 0);
        ASSERT_EQ(::link((dir / ("tree/b/" + name)).c_str(), (dir / ("tree/c/" + name)).c_str()), 0);
    }
    // The files have the same length, so the allocation of one stands for all 40.
    const std::int64_t bytes = sorvi::testing::allocatedBytes(dir / "tree/b/d0/f");
    // Repeated because the threads may deliver the folders in another order next time; a single
    // run could be right by chance.
    for (int run = 0; run < 3; ++run) {
        const WorkerRun result = runAnalysis(dir / "tree");
        ASSERT_EQ(result.status, 0) << result.describe;
        std::map<std::string, std::int64_t> sizes;
        for (const auto& entry : testing::member(result.analysis(), "entries")->items) {
            sizes[testing::text(testing::member(&entry, "name"))] = testing::integer(testing::member(&entry, "size"));
        }
        EXPECT_EQ(sizes, (std::map<std::string, std::int64_t>{{"a", 40 * bytes}, {"b", 0}, {"c", 0}})) << "run " << run;
        // 40 files with three names each: links that count no bytes still count as files.
        EXPECT_EQ(testing::integer(testing::member(result.analysis(), "total_files")), 120);
        for (const auto* event : result.ofType("analysis_index")) {
            for (const auto& row : testing::member(event->event(), "records")->items) {
                const std::string path = testing::text(testing::member(&row, "path"));
                // The rows of a, b and c themselves hold sums over 40 folders and would not fit
                // the checks below.
                if (path.find("/d") == std::string::npos) continue;  // the leaf folders' rows
                const bool counting = path.find("/tree/a/") != std::string::npos;
                EXPECT_EQ(testing::integer(testing::member(&row, "size")), counting ? bytes : 0) << path;
                // A leaf folder holds one name, so its count is 1 even where its size is 0.
                EXPECT_EQ(testing::integer(testing::member(&row, "fileCount")), 1) << path;
            }
        }
    }
}

TEST(FolderAnalysisTest, PathThatIsNotAFolderIsAPartialEmptyResult) {
    TempDir dir;
    dir.writeFile("file", "x");
    dir.makeSymlink(dir.path(), "link");
    // The link leads to a folder that can be read, yet as the path to analyse it is treated like
    // the plain file and the missing path: not followed, counted as one unreadable object.
    for (const std::string& path : {dir / "file", dir / "link", dir / "missing"}) {
        SCOPED_TRACE(path);
        const WorkerRun run = runAnalysis(path);
        // The exit status stays 0; the warning and the partial flag carry the bad news.
        ASSERT_EQ(run.status, 0) << run.describe;
        const auto warnings = run.ofType("warning");
        ASSERT_EQ(warnings.size(), 1u) << run.describe;
        EXPECT_EQ(testing::text(testing::member(testing::member(warnings[0]->event(), "warning"), "message")),
                  "1 filesystem objects could not be read.");
        EXPECT_EQ(testing::integer(testing::member(run.analysis(), "total_files")), 0);
        EXPECT_TRUE(testing::boolean(testing::member(run.ofType("completed").at(0)->event(), "partial")));
    }
}

TEST(FolderAnalysisTest, UnreadableFolderIsCountedAndMakesTheResultPartial) {
    TempDir dir;
    // The worker runs here as another user and must still be able to enter the temporary folder
    // itself.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    dir.writeFile("open/a", "a");
    dir.writeFile("locked/b", "b");
    ASSERT_EQ(::chmod((dir / "locked").c_str(), 0), 0);
    // Mode 0 does not stop root, so the worker has to give up its privileges for the folder to be
    // unreadable.
    WorkerProcess process({}, WorkerProcess::dropPrivileges);
    // The status is stored and judged after the mode has been restored, so a skip or a failed
    // assertion does not leave behind a folder that cannot be entered for cleaning up.
    const int status = runRequestLine(process, analysisLine(dir.path()));
    ::chmod((dir / "locked").c_str(), 0755);
    if (status == 127 || status == 77) GTEST_SKIP() << "the worker cannot be run as an unprivileged user here";
    ASSERT_EQ(status, 0) << process.describe();
    std::vector<std::string> types;
    std::string warning;
    for (const auto& line : process.lines()) {
        const Envelope envelope = parseEnvelope(line);
        types.push_back(envelope.type());
        if (envelope.type() == "warning") warning = testing::text(testing::member(testing::member(envelope.event(), "warning"), "message"));
    }
    EXPECT_EQ(warning, "1 filesystem objects could not be read.") << process.describe();
    ASSERT_FALSE(types.empty());
    EXPECT_EQ(types.back(), "completed");
    // The partial flag is read from the last line, which the check above expects to be
    // "completed".
    EXPECT_TRUE(testing::boolean(testing::member(parseEnvelope(process.lines().back()).event(), "partial")));
}

TEST(FolderAnalysisTest, MountPointsInsideTheFolderAreNotEntered) {
    TempDir dir;
    dir.writeFile("plain/a", std::string(100, 'a'));
    dir.writeFile("source/s", std::string(100, 's'));
    dir.makeDir("bound");
    dir.makeDir("tmpfs");
    // The paths are put together here in advance, which leaves `mounts` with nothing but system
    // calls to make.
    const std::string bound = dir / "bound";
    const std::string source = dir / "source";
    const std::string tmpfs = dir / "tmpfs";
    const std::string tmpfsFile = dir / "tmpfs/t";
    // In a private mount namespace of the worker's own: a tmpfs (another device) and a bind
    // mount of a folder of the tree (same device, but a mount point).
    const auto mounts = [&] {
        if (::unshare(CLONE_NEWNS) != 0) return false;
        // A new namespace starts as a copy and may still share mount events with the old one.
        // Making the whole tree private keeps the mounts below from spreading back to the host.
        if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
        if (::mount("tmpfs", tmpfs.c_str(), "tmpfs", 0, "size=1m") != 0) return false;
        // Written after the mount, so the file lies in the tmpfs; a worker that went in would
        // count it as a third file.
        const int fd = ::open(tmpfsFile.c_str(), O_WRONLY | O_CREAT, 0644);
        if (fd < 0 || ::write(fd, "t", 1) != 1) return false;
        ::close(fd);
        // The bind mount shows source/s a second time under the same device number, so comparing
        // devices is not enough to notice it.
        return ::mount(source.c_str(), bound.c_str(), nullptr, MS_BIND, nullptr) == 0;
    };
    WorkerProcess process({}, mounts);
    const int status = runRequestLine(process, analysisLine(dir.path()));
    if (status == 77) GTEST_SKIP() << "no private mount namespace here";
    ASSERT_EQ(status, 0) << process.describe();
    // The items event is the last but one, just before "completed".
    const Envelope items = parseEnvelope(process.lines().at(process.lines().size() - 2));
    const JsonNode* analysis = testing::member(items.event(), "analysis");
    ASSERT_NE(analysis, nullptr) << process.describe();
    EXPECT_EQ(testing::integer(testing::member(analysis, "total_files")), 2) << "plain/a and source/s only\n" << process.describe();
    std::map<std::string, std::int64_t> sizes;
    for (const auto& entry : testing::member(analysis, "entries")->items) {
        sizes[testing::text(testing::member(&entry, "name"))] = testing::integer(testing::member(&entry, "size"));
    }
    EXPECT_EQ(sizes.count("tmpfs"), 0u) << "a folder on another device is not an entry";
    ASSERT_EQ(sizes.count("bound"), 1u);
    EXPECT_EQ(sizes["bound"], 0) << "a mount point on the same device is listed but not entered";
    // Looks through the raw text of the whole output, so a path below the mount point is noticed
    // in whichever event it appears.
    for (const auto& line : process.lines()) {
        EXPECT_EQ(line.find(dir.path() + "/bound/"), std::string::npos) << "no row below the mount point";
    }
}

TEST(FolderAnalysisTest, TheHomeFolderIsMeasuredWholeHereWithItsPersonalFolders) {
    // Nothing guards Desktop, Documents or Downloads on this platform: analysing the home
    // itself lists and counts them like any other folder.
    TempDir dir;
    dir.writeFile("Desktop/a", "x");
    dir.writeFile("Documents/b", "x");
    dir.writeFile("Downloads/c", "x");
    dir.writeFile("Music/d", "x");
    // The home folder is given once exactly as in HOME and once with a trailing slash, and both
    // spellings must give the same result.
    for (const std::string& root : {dir.path(), dir.path() + "/"}) {
        const WorkerRun run = runAnalysis(root, {}, {"HOME=" + dir.path()});
        std::set<std::string> names;
        for (const auto& entry : testing::member(run.analysis(), "entries")->items) names.insert(testing::text(testing::member(&entry, "name")));
        EXPECT_EQ(names, (std::set<std::string>{"Desktop", "Documents", "Downloads", "Music"})) << run.describe;
        EXPECT_EQ(testing::integer(testing::member(run.analysis(), "total_files")), 4) << run.describe;
    }
}

// The application's staging index: schema created, committed and closed before the worker.
std::string makeStagingIndex(const TempDir& dir, const char* extraCheck = "") {
    // The file lies beside the "tree" folder that the index tests analyse, not inside it, so it
    // does not add to their results.
    const std::string path = dir / "staging.sqlite";
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr), SQLITE_OK);
    // `extraCheck` goes inside the closing bracket after the last column and must therefore begin
    // with a comma, as in ", CHECK (name <> 'p')". With it a test can make the table refuse chosen
    // rows.
    const std::string entries = std::string("CREATE TABLE entries (path TEXT PRIMARY KEY, parent_path TEXT NOT NULL, name TEXT NOT NULL, "
                                            "size INTEGER NOT NULL, is_directory INTEGER NOT NULL, file_count INTEGER NOT NULL DEFAULT 0, "
                                            "device INTEGER, inode INTEGER, mount INTEGER") +
                                extraCheck + ")";
    for (const std::string& sql :
         {std::string("CREATE TABLE metadata (root_path TEXT NOT NULL, total_size INTEGER NOT NULL DEFAULT 0, total_files INTEGER NOT NULL DEFAULT 0, "
                      "partial INTEGER NOT NULL DEFAULT 0, completed_at REAL NOT NULL DEFAULT 0)"),
          entries}) {
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    }
    sqlite3_close(db);
    return path;
}

// A new connection sees committed rows only, which is what the tests want to know. If the query
// fails the result is -1, so an unreadable file is not mistaken for an empty table with 0 rows.
std::int64_t rowCount(const std::string& path) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "SELECT count(*) FROM entries", -1, &statement, nullptr);
    std::int64_t count = -1;
    if (sqlite3_step(statement) == SQLITE_ROW) count = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return count;
}

// Puts the `e` folders in groups of 30 under `d` folders. Both kinds get a row but "tree", as the
// root, does not: 600 gives 600 + 20 = 620 rows, and 40 gives 40 + 2 = 42.
void makeFolders(const TempDir& dir, int count) {
    for (int i = 0; i < count; ++i) dir.makeDir("tree/d" + std::to_string(i / 30) + "/e" + std::to_string(i));
}

TEST(AnalysisIndexTest, RowsGoIntoTheIndexFileInOneCommittedTransaction) {
    TempDir dir;
    makeFolders(dir, 600);
    const std::string index = makeStagingIndex(dir);
    const WorkerRun run = runAnalysis(dir / "tree", index);
    ASSERT_EQ(run.status, 0) << run.describe;
    // The rows take one way or the other: with a usable index file none of them may travel as
    // events.
    EXPECT_TRUE(run.ofType("analysis_index").empty()) << run.describe;
    const auto written = run.ofType("analysis_index_written");
    ASSERT_EQ(written.size(), 1u) << run.describe;
    EXPECT_EQ(testing::integer(testing::member(written[0]->event(), "indexedRecords")), 620);
    EXPECT_EQ(rowCount(index), 620);
    // Order at the end: index event, then items, then completed.
    const auto n = run.events.size();
    EXPECT_EQ(run.events[n - 3].type(), "analysis_index_written");
    EXPECT_EQ(run.events[n - 2].type(), "items");
    EXPECT_EQ(run.events[n - 1].type(), "completed");
}

TEST(AnalysisIndexTest, CancelledAnalysisLeavesTheIndexFileAsHandedOverAndSendsNoRows) {
    TempDir dir;
    makeFolders(dir, 900);
    for (const bool withIndex : {true, false}) {
        SCOPED_TRACE(withIndex ? "index file" : "rows as events");
        const std::string index = withIndex ? makeStagingIndex(dir) : std::string();
        WorkerProcess process;
        // Request and cancel line are written together, so the cancel is already on its way when
        // the work begins. The 930 folders would fill several batches of rows if the cancel were
        // ignored.
        process.write(analysisLine(dir / "tree", index) + "\n" + R"({"schemaVersion":"1","requestID":"a1","control":"cancel"})" "\n");
        // A cancelled request is still an orderly end with status 0.
        ASSERT_EQ(process.finish(), 0) << process.describe();
        ASSERT_FALSE(process.lines().empty());
        EXPECT_EQ(parseEnvelope(process.lines().back()).type(), "cancelled") << process.describe();
        for (const auto& line : process.lines()) {
            const std::string type = parseEnvelope(line).type();
            EXPECT_NE(type, "analysis_index") << "no directory row may reach the stream";
            EXPECT_NE(type, "analysis_index_written");
        }
        if (withIndex) {
            // Zero rows, and not -1, also shows that the table is still there and readable.
            EXPECT_EQ(rowCount(index), 0);
            ::unlink(index.c_str());
        }
    }
}

TEST(AnalysisIndexTest, UnusableIndexFileSendsTheRowsAsEvents) {
    TempDir dir;
    makeFolders(dir, 40);
    const std::string missing = dir / "missing.sqlite";
    const WorkerRun run = runAnalysis(dir / "tree", missing);
    ASSERT_EQ(run.status, 0) << run.describe;
    // The worker must not create the database: an index without the application's tables would be
    // of no use to it.
    EXPECT_NE(::access(missing.c_str(), F_OK), 0) << "no file may be created";
    std::size_t rows = 0;
    for (const auto* event : run.ofType("analysis_index")) rows += testing::member(event->event(), "records")->items.size();
    EXPECT_EQ(rows, 42u);
    // The fallback is silent: neither the written event nor a warning is sent, in contrast to a
    // failure in the middle of the work.
    EXPECT_TRUE(run.ofType("analysis_index_written").empty());
    EXPECT_TRUE(run.ofType("warning").empty());

    // A staging file another connection holds a write transaction on: BEGIN IMMEDIATE fails
    // at once and the rows travel as events too.
    const std::string index = makeStagingIndex(dir);
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open_v2(index.c_str(), &holder, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    // Takes the write lock and keeps it while the worker runs. It is released before the rows are
    // counted below.
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    const WorkerRun locked = runAnalysis(dir / "tree", index);
    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    EXPECT_FALSE(locked.ofType("analysis_index").empty()) << locked.describe;
    EXPECT_TRUE(locked.ofType("analysis_index_written").empty());
    EXPECT_EQ(rowCount(index), 0);
}

TEST(AnalysisIndexTest, FailedInsertWarnsOnceAndSendsTheFailingAndLaterBatchesAsEvents) {
    TempDir dir;
    // A chain of 600 nested folders gives the rows a fixed order (a folder's row is made when
    // its subtree is complete: deepest first): batches of 256, 256 and 88 rows, and the
    // folder named "p" at depth 300 fails in the second batch.
    std::string chain = "tree";
    // Depth k gives row 601 - k, so "p" at depth 300 is row 301, the 45th row of the second batch
    // (rows 257 to 512).
    for (int depth = 1; depth <= 600; ++depth) chain += depth == 300 ? "/p" : "/d";
    dir.makeDir(chain);
    const std::string index = makeStagingIndex(dir, ", CHECK (name <> 'p')");
    const WorkerRun run = runAnalysis(dir / "tree", index);
    ASSERT_EQ(run.status, 0) << run.describe;
    const auto warnings = run.ofType("warning");
    ASSERT_EQ(warnings.size(), 1u) << run.describe;
    EXPECT_EQ(testing::text(testing::member(testing::member(warnings[0]->event(), "warning"), "code")), "analysis_index_partial");
    std::vector<std::size_t> batches;
    for (const auto* event : run.ofType("analysis_index")) batches.push_back(testing::member(event->event(), "records")->items.size());
    // The second batch is sent whole, including the 44 rows that came before the refused one.
    // After the failure the last 88 rows go straight out as events.
    EXPECT_EQ(batches, (std::vector<std::size_t>{256, 88})) << "the first batch was stored, then lost with the transaction";
    EXPECT_TRUE(run.ofType("analysis_index_written").empty());
    EXPECT_EQ(rowCount(index), 0) << "the abandoned transaction leaves the file as handed over";
    EXPECT_EQ(run.events.back().type(), "completed");
}

TEST(AnalysisIndexTest, FailedFileRowsAreSentAsEventsBeforeTheDirectoryRowsThatFollowThem) {
    TempDir dir;
    // 600 nested folders (directory batches of 256, 256 and 88) and one file above 1 MiB named
    // "p", whose row the file refuses. The single file row goes in after the walk, after the two
    // full directory batches were stored and before the last 88 directory rows.
    std::string chain = "tree";
    for (int depth = 1; depth <= 600; ++depth) chain += "/d";
    dir.makeDir(chain);
    // At 1,200,000 bytes the file is above the limit for a row of its own. No folder is called "p"
    // this time, so the directory rows are accepted by the table.
    dir.writeFile("tree/d/p", std::string(1'200'000, 'x'));
    const std::string index = makeStagingIndex(dir, ", CHECK (name <> 'p')");
    const WorkerRun run = runAnalysis(dir / "tree", index);
    ASSERT_EQ(run.status, 0) << run.describe;
    const auto warnings = run.ofType("warning");
    ASSERT_EQ(warnings.size(), 1u) << run.describe;
    EXPECT_EQ(testing::text(testing::member(testing::member(warnings[0]->event(), "warning"), "code")), "analysis_index_partial");
    std::vector<std::size_t> batches;
    std::string firstRowName;
    for (const auto* event : run.ofType("analysis_index")) {
        const auto* records = testing::member(event->event(), "records");
        // Taken from the first event that has rows, to show that the file row leads.
        if (batches.empty() && !records->items.empty()) firstRowName = testing::text(testing::member(&records->items[0], "name"));
        batches.push_back(records->items.size());
    }
    // The refused file row travels alone, followed by the 88 directory rows still waiting. The 512
    // stored earlier are not sent again and vanish with the transaction.
    EXPECT_EQ(batches, (std::vector<std::size_t>{1, 88}));
    EXPECT_EQ(firstRowName, "p");
    EXPECT_TRUE(run.ofType("analysis_index_written").empty());
    EXPECT_EQ(rowCount(index), 0);
    EXPECT_EQ(run.events.back().type(), "completed");
}

}  // namespace
}  // namespace sorvi::worker
