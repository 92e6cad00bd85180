// Sizes every conversation of a generated chat database of about 1 GB (eight workers, as the
// editor chats page measures) and runs the sqlite3 shell's full scan of key and value lengths
// on the same file, alternately, and prints each pair's ratio and the median.
//   bench_editor_chats_sizes [megabytes] [rounds]   (default 1024 and 3)
// The database is made in a temporary folder and removed at the end; it needs about
// 1.2 × megabytes of free space there.
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/BenchTiming.h"
#include "core/coding-agents/CursorChatDatabase.h"
#include "platform/testing/TempDir.h"
#include "plugins/editor-chats/testing/ChatDatabaseGenerator.h"

namespace {

using sorvi::bench::secondsOf;

}  // namespace

int runEditorChatsSizesBench(int argc, char** argv) {
    using namespace sorvi;
    const long megabytes = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 1024;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    testing::TempDir dir("sorvi-bench-editor-chats");
    struct statvfs volume {};
    if (::statvfs(dir.path().c_str(), &volume) == 0 &&
        static_cast<double>(volume.f_bavail) * static_cast<double>(volume.f_frsize) < 1.3e6 * static_cast<double>(megabytes)) {
        std::fprintf(stderr, "not enough free space in %s for %ld MB\n", dir.path().c_str(), megabytes);
        return 1;
    }
    const std::string path = dir / "state.vscdb";
    editorchats::testing::GeneratedChatDatabase spec;
    spec.logFramesLeft = false;
    // 2,000 conversations of messages of about 1 KB (a few long ones), with sub-agents; a
    // message takes about 1.5 KB of the file with its key, its record and the b-tree.
    const long messagesInAll = megabytes * 650;
    for (std::uint32_t n = 0; n < 2000; ++n) {
        const int messages = static_cast<int>(messagesInAll / 2000) * (n % 50 == 0 ? 3 : 1) * 49 / 53;
        auto c = editorchats::testing::generatedConversation(editorchats::testing::generatedID(n + 1), std::max(messages, 1),
                                                             900, 1'700'000'000'000 + n);
        if (n % 10 == 0) c.subagents = {editorchats::testing::generatedID(100000 + n)};
        spec.conversations.push_back(std::move(c));
    }
    const double made = secondsOf([&] { editorchats::testing::generateChatDatabase(path, spec); });
    struct stat status {};
    ::stat(path.c_str(), &status);
    std::printf("database: %.1f MB, generated in %.1f s\n", static_cast<double>(status.st_size) / 1e6, made);

    auto overview = codingagents::CursorChatDatabase::overview(path, std::nullopt);
    if (!overview) return 2;
    std::printf("conversations: %zu\n", overview->conversations.size());
    const std::string shell = "sqlite3 -readonly '" + path + "' 'SELECT sum(length(key)), sum(length(value)) FROM cursorDiskKV;' > /dev/null";
    std::vector<double> ratios;
    for (int round = 0; round < rounds; ++round) {
        double ours = 0;
        double scan = 0;
        bool fine = true;
        ours = secondsOf([&] { fine = codingagents::CursorChatDatabase::sizes(path, *overview, 8, nullptr, {}).ok(); });
        scan = secondsOf([&] { fine = fine && std::system(shell.c_str()) == 0; });
        if (!fine) return 3;
        ratios.push_back(ours / scan);
        std::printf("round %d: sizes (8 workers) %.3f s, sqlite3 full scan %.3f s, ratio %.2f\n", round + 1, ours, scan, ours / scan);
    }
    std::sort(ratios.begin(), ratios.end());
    std::printf("median ratio (sizes / shell scan): %.2f\n", ratios[ratios.size() / 2]);
    return 0;
}
