// Times the structure check that gates the release of free pages beside SQLite's quick_check
// (its fallback) and integrity_check on one generated chat database, and prints the ratios.
//   bench_chat_database [megabytes]   (default 256)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <sqlite3.h>

#include "bench/BenchTiming.h"
#include "core/coding-agents/SQLiteFileCheck.h"
#include "core/coding-agents/tests/ChatFixture.h"
#include "platform/RandomAccessFile.h"
#include "platform/testing/TempDir.h"

namespace {

using sorvi::bench::secondsOf;

}  // namespace

int runChatDatabaseBench(int argc, char** argv) {
    using namespace sorvi::codingagents;
    const long megabytes = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 256;
    sorvi::testing::TempDir dir("sorvi-bench-chat");
    const std::string path = dir / "state.vscdb";
    {
        testing::FixtureDb db(path);
        db.createEditorTables();
        db.exec("BEGIN");
        // Allows 4 KiB a row: of 16 rows one asks for 20000 and fifteen for 3000, a mean of about
        // 4062. The default 256 gives 65536 rows.
        const long rows = megabytes * 1024 / 4;
        for (long i = 0; i < rows; ++i) {
            db.put("bubbleId:c" + std::to_string(i % 97) + ":" + std::to_string(i),
                   testing::fixtureValue(i % 16 == 0 ? 20000 : 3000, static_cast<std::uint32_t>(i)));
        }
        db.exec("COMMIT");
        // ';' follows ':' in ASCII, so this range takes exactly the keys that start with
        // "bubbleId:c5:", about one row in 97. Keys of c50 to c59 sort before the lower bound and
        // stay.
        db.exec("DELETE FROM cursorDiskKV WHERE key >= 'bubbleId:c5:' AND key < 'bubbleId:c5;'");
    }
    std::printf("database: %.1f MB\n", static_cast<double>(testing::fileSizes(path).size) / 1e6);

    auto file = sorvi::platform::RandomAccessFile::open(path, sorvi::platform::RandomAccessFile::Access::ReadOnly);
    if (!file) return 1;
    SQLiteFileCheck::Verdict verdict;
    const double own = secondsOf([&] { verdict = SQLiteFileCheck::run(*file, argc > 2 ? std::atoi(argv[2]) : 8, {}); });
    std::printf("structure check (%d workers): %.3f s, %s\n", argc > 2 ? std::atoi(argv[2]) : 8, own, verdict.isSound() ? "sound" : verdict.detail.c_str());

    auto pragma = [&](const char* sql) {
        testing::FixtureDb db(path);
        return secondsOf([&] { (void)db.dump(sql); });
    };
    const double quick = pragma("PRAGMA quick_check");
    std::printf("PRAGMA quick_check: %.3f s (%.1fx the structure check)\n", quick, quick / own);
    const double integrity = pragma("PRAGMA integrity_check");
    std::printf("PRAGMA integrity_check: %.3f s (%.1fx the structure check)\n", integrity, integrity / own);
    return verdict.isSound() ? 0 : 2;
}
