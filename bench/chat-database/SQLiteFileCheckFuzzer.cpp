// libFuzzer target: every input is a database file. Whenever the structure check calls it sound,
// SQLite's integrity check must find nothing wrong with which page belongs where, or the process
// aborts and libFuzzer keeps the input. Seed the corpus with real databases (any state.vscdb copy,
// or files written by the sqlite3 shell) for useful coverage:
//   fuzz_sqlite_file_check -max_len=262144 corpus/
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "core/coding-agents/SQLiteFileCheck.h"
#include "core/coding-agents/tests/ChatFixture.h"
#include "platform/RandomAccessFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = [] {
        const char* base = std::getenv("TMPDIR");
        return std::string(base != nullptr ? base : "/tmp") + "/sorvi-fuzz-check-" + std::to_string(::getpid()) + ".db";
    }();
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return 0;
    std::fwrite(data, 1, size, out);
    std::fclose(out);
    bool sound = false;
    {
        auto file = sorvi::platform::RandomAccessFile::open(path, sorvi::platform::RandomAccessFile::Access::ReadOnly);
        if (!file) return 0;
        sound = sorvi::codingagents::SQLiteFileCheck::run(*file, 2, {}).isSound();
    }
    if (sound) {
        sorvi::codingagents::testing::FixtureDb db(path);
        for (const std::string& message : db.integrityCheck()) {
            if (!sorvi::codingagents::testing::isRecordLevelMessage(message)) {
                std::fprintf(stderr, "sound, but SQLite says: %s\n", message.c_str());
                std::abort();
            }
        }
    }
    ::unlink((path + "-journal").c_str());
    return 0;
}
