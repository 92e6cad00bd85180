#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

struct sqlite3;

namespace sorvi::codingagents::testing {

// A test's own connection to a fixture database (created when missing), for building and
// inspecting it. Aborts the test process on a failing statement: fixtures must be right.
class FixtureDb {
public:
    explicit FixtureDb(const std::string& path);
    FixtureDb(const FixtureDb&) = delete;
    FixtureDb& operator=(const FixtureDb&) = delete;
    ~FixtureDb();

    // The editor's three tables (key-value rows, item rows and conversation headers).
    void createEditorTables();
    void exec(const std::string& sql);
    void put(const std::string& key, const std::string& value);
    void putNull(const std::string& key);
    void header(const std::string& id, std::int64_t createdAt, std::int64_t lastUpdatedAt, const std::string& value,
                bool isSubagent = false, bool isArchived = false);
    [[nodiscard]] std::int64_t count(const std::string& sql);
    // Every row of a query joined into one text (for before/after comparisons).
    [[nodiscard]] std::string dump(const std::string& sql);
    // All messages of PRAGMA integrity_check, "ok" for a sound file.
    [[nodiscard]] std::vector<std::string> integrityCheck();

private:
    sqlite3* m_db = nullptr;
};

// A second process acting as the editor: it keeps its own connection to the database open and
// runs the statements it is sent, so it can hold locks and write-ahead log frames while the code
// under test works. The child is ours and is reaped when the object goes away.
class EditorProcess {
public:
    explicit EditorProcess(const std::string& database);
    EditorProcess(const EditorProcess&) = delete;
    EditorProcess& operator=(const EditorProcess&) = delete;
    ~EditorProcess();

    // Runs `sql` (one line) in the editor; "ok" or "error: <message>".
    std::string run(const std::string& sql);

private:
    pid_t m_pid = -1;
    int m_toChild = -1;
    int m_fromChild = -1;
};

// Runs `body` in a forked child and returns its exit status (the child ends with _exit, so a
// simulated crash leaves the files as a killed process would).
int runInChild(const std::function<void()>& body);

// A value of `size` bytes derived from `seed`, so that pages differ.
[[nodiscard]] std::string fixtureValue(std::size_t size, std::uint32_t seed);

// The allocated and apparent size of a file.
struct FileSizes {
    std::int64_t size = 0;
    std::int64_t allocated = 0;
};
[[nodiscard]] FileSizes fileSizes(const std::string& path);

// True for SQLite integrity-check messages about the values inside records rather than about which
// page belongs where: key order, indexes against their tables, constraints, and the schema's SQL
// text (a file whose schema does not parse fails every statement, so a deletion never gets as far
// as releasing pages in it). The structure check does not judge these; "ok" counts too.
[[nodiscard]] bool isRecordLevelMessage(const std::string& message);

// Whether the folder's file system can punch holes (checked once with a scratch file).
[[nodiscard]] bool canPunchHoles(const std::string& folder);

}  // namespace sorvi::codingagents::testing
