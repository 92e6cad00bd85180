// Deletes every conversation of a generated editor chat database (770 conversations of 10
// messages: 10,010 key-value rows, WAL) the way the editor chats sheet does, free-space stops
// and page release included, beside the sqlite3 shell deleting the same rows and vacuuming.
//   bench_editor_chats_delete [conversations] [rounds]   (default 770 and 5)
//     in-process rounds, alternating: a fresh copy of the database for each side, the deletion
//     timed against `sqlite3 COPY < peer.sql`, then each ratio and the median.
//   bench_editor_chats_delete generate DIR [conversations]
//     writes DIR/template.vscdb, DIR/ids.txt and DIR/peer.sql, for a whole-process timer:
//       sh -c 'cp DIR/template.vscdb DIR/ours.vscdb && bench_editor_chats_delete_once DIR/ours.vscdb DIR/ids.txt'
//       sh -c 'cp DIR/template.vscdb DIR/peer.vscdb && sqlite3 DIR/peer.vscdb < DIR/peer.sql'
//   bench_editor_chats_delete delete DATABASE IDS
//     deletes the conversations listed in IDS (one id a line) from DATABASE; so does
//     bench_editor_chats_delete_once DATABASE IDS, a program with the deletion alone (no
//     generator, no Qt), whose start-up is closer to the sqlite3 shell's.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "bench/BenchTiming.h"
#include "core/coding-agents/CursorChatDatabase.h"
#include "platform/testing/TempDir.h"
#ifndef SORVI_BENCH_DELETE_ONCE
#include "plugins/editor-chats/testing/ChatDatabaseGenerator.h"
#endif

namespace {

namespace fs = std::filesystem;
using sorvi::bench::secondsOf;

constexpr const char* peerStatements =
    "DELETE FROM cursorDiskKV WHERE key GLOB 'bubbleId:*' OR key GLOB 'checkpointId:*' OR "
    "key GLOB 'messageRequestContext:*' OR key GLOB 'composerData:*';\n"
    "DELETE FROM composerHeaders;\n"
    "VACUUM;\n";

#ifndef SORVI_BENCH_DELETE_ONCE
std::set<std::string> generate(const std::string& folder, int conversations) {
    sorvi::editorchats::testing::GeneratedChatDatabase spec;
    spec.logFramesLeft = false;
    std::set<std::string> ids;
    for (int n = 0; n < conversations; ++n) {
        auto c = sorvi::editorchats::testing::generatedConversation(
            sorvi::editorchats::testing::generatedID(static_cast<std::uint32_t>(n + 1)), 10, 400, 1'700'000'000'000 + n);
        ids.insert(c.id);
        spec.conversations.push_back(std::move(c));
    }
    sorvi::editorchats::testing::generateChatDatabase(folder + "/template.vscdb", spec);
    std::ofstream idList(folder + "/ids.txt");
    for (const std::string& id : ids) idList << id << "\n";
    std::ofstream(folder + "/peer.sql") << peerStatements;
    return ids;
}

// A copy of the template with nothing of an earlier copy left beside it.
void freshCopy(const std::string& folder, const std::string& name) {
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(folder + "/" + name + suffix);
    fs::copy_file(folder + "/template.vscdb", folder + "/" + name);
}
#endif

bool deleteAll(const std::string& database, const std::set<std::string>& ids) {
    sorvi::codingagents::CursorChatDeletionHooks hooks;
    hooks.isInUse = [] { return false; };
    auto result = sorvi::codingagents::CursorChatDatabase::deleteConversations(database, ids, hooks);
    if (!result) {
        std::fprintf(stderr, "deletion failed: %s\n", sorvi::codingagents::errorDescription(result.error()).c_str());
        return false;
    }
    std::printf("deleted %lld conversations, %lld items, %.1f MB released\n",
                static_cast<long long>(result->removedConversations), static_cast<long long>(result->removedItems),
                static_cast<double>(result->freedBytes) / 1e6);
    return true;
}

int deleteListed(const char* database, const char* idFile) {
    std::set<std::string> ids;
    std::ifstream idList(idFile);
    for (std::string line; std::getline(idList, line);) {
        if (!line.empty()) ids.insert(line);
    }
    return deleteAll(fs::absolute(database).string(), ids) ? 0 : 1;
}

}  // namespace

#ifdef SORVI_BENCH_DELETE_ONCE
int runEditorChatsDeleteOnce(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_editor_chats_delete_once DATABASE IDS\n");
        return 2;
    }
    return deleteListed(argv[1], argv[2]);
}
#else
int runEditorChatsDeleteBench(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "generate" && argc >= 3) {
        generate(argv[2], argc > 3 ? std::atoi(argv[3]) : 770);
        return 0;
    }
    if (mode == "delete" && argc == 4) return deleteListed(argv[2], argv[3]);

    const int conversations = argc > 1 ? std::atoi(argv[1]) : 770;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    sorvi::testing::TempDir dir("sorvi-bench-chat-delete");
    const std::set<std::string> ids = generate(dir.path(), conversations);
    std::printf("database: %.1f MB, %d conversations\n",
                static_cast<double>(fs::file_size(dir / "template.vscdb")) / 1e6, conversations);
    const std::string shell = "sqlite3 '" + (dir / "peer.vscdb") + "' < '" + (dir / "peer.sql") + "'";
    std::vector<double> ratios;
    for (int round = 0; round < rounds; ++round) {
        freshCopy(dir.path(), "ours.vscdb");
        freshCopy(dir.path(), "peer.vscdb");
        bool fine = true;
        const double ours = secondsOf([&] { fine = deleteAll(dir / "ours.vscdb", ids); });
        const double peer = secondsOf([&] { fine = fine && std::system(shell.c_str()) == 0; });
        if (!fine) return 3;
        ratios.push_back(ours / peer);
        std::printf("round %d: deletion %.3f s, sqlite3 DELETE + VACUUM %.3f s, ratio %.2f\n", round + 1, ours, peer,
                    ours / peer);
    }
    std::sort(ratios.begin(), ratios.end());
    std::printf("median ratio (deletion / sqlite3): %.2f\n", ratios[ratios.size() / 2]);
    return 0;
}
#endif
