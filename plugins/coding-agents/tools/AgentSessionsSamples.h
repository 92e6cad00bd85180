/*
 * Makes the three inputs from which a sessions model can be built without a disk: an entry with
 * its member files, the readers that answer for those files, and the operation that trashes them.
 * The three are tied together by path text alone: the readers and the trash test for words such as
 * "old-notes" or "/busy" inside the paths the entry lists. A file renamed in the entry therefore
 * needs the same change in those tests, or it falls through to their default answer.
 */
#pragma once

// Sample sessions of one agent for the session viewer's snapshot tool and Qt Quick tests: a
// history entry, readers that title every session and give it a short conversation, and a Trash
// operation that moves every chosen path except those of the session "/h/.claude/projects/busy",
// which stays "in use".
#include <QFuture>

#include <chrono>
#include <string>
#include <vector>

#include "plugins/coding-agents/CodingAgentSessionsModel.h"
#include "plugins/coding-agents/host/CodingAgentsRegistration.h"

namespace sorvi::codingagentsfeature::samples {

inline CodingAgentEntry sessionsEntry(Date scannedAt) {
    using std::chrono::hours;
    // Ages count back from scannedAt, not from the clock, so a session 40 days old stays so
    // however late it is shown.
    const auto daysBack = [&](int days) { return std::optional<Date>(scannedAt - hours(24 * days)); };
    const std::string folder = "/h/.claude/projects/";
    // The cases differ on purpose: a transcript with a folder of the same stem (4'800'000 and
    // 1'200'000 bytes), ages from 3 to 200 days, and one file with no date.
    std::vector<CodingAgentEntry::Member> members = {
        {folder + "fix-login.jsonl", 4'800'000, daysBack(3)},
        {folder + "fix-login", 1'200'000, daysBack(4)},
        {folder + "busy.jsonl", 2'600'000, daysBack(40)},
        {folder + "refactor.jsonl", 9'400'000, daysBack(62)},
        {folder + "docs.jsonl", 800'000, daysBack(12)},
        {folder + "spike.jsonl", 3'100'000, daysBack(200)},
        {folder + "old-notes.json", 450'000, std::nullopt},
        {folder + "release.jsonl", 6'200'000, daysBack(95)},
    };
    return CodingAgentEntry("claude-history", "claude", CodingAgentEntry::Kind::History, {"会话记录", "Session history"},
                            std::nullopt, std::move(members), "/h/.claude/projects",
                            CodingAgentEntry::Handling::review(), std::nullopt, false);
}

inline SessionReaders sessionsReaders() {
    // Starts from the registered readers and replaces two of them, so anything else they hold
    // stays as registration gives it.
    SessionReaders readers = features::codingAgentsSessionReaders();
    readers.summary = [](const std::string& path) {
        CodingAgentSessions::Summary summary;
        if (path.find("old-notes") != std::string::npos) return summary;  // nothing readable
        // docs.jsonl and spike.jsonl match none of these words, so they get a project but no
        // title.
        if (path.find("fix-login") != std::string::npos) summary.title = "Fix the login redirect loop";
        if (path.find("refactor") != std::string::npos) summary.title = "Split the storage layer into modules";
        if (path.find("release") != std::string::npos) summary.title = "Prepare the 2.4 release notes";
        if (path.find("busy") != std::string::npos) summary.title = "Profile the slow start-up";
        summary.project = "/h/work/sorvi-web";
        return summary;
    };
    // The second argument is ignored: each readable path gets the same six messages.
    readers.messages = [](const std::string& path, std::int64_t) {
        CodingAgentSessions::MessagePage page;
        if (path.find("old-notes") != std::string::npos) return page;
        // Rows with an empty text carry a tool's name instead.
        page.messages = {
            {0, true, "The login page keeps redirecting back to itself after a successful sign-in. Can you find why?", std::nullopt},
            {1, false, "", std::string("Read")},
            {2, false,
             "The session cookie is set with the path /auth, so the redirect target never sees it. Setting the path "
             "to / fixes the loop; I also added a test that signs in and follows the redirect.",
             std::nullopt},
            {3, true, "Great, please run the tests.", std::nullopt},
            {4, false, "", std::string("Bash")},
            {5, false, "All 214 tests pass.", std::nullopt},
        };
        page.hasMore = true;
        return page;
    };
    return readers;
}

inline CodingAgentSessionsModel::Trash sessionsTrash() {
    return [](std::set<std::string> paths) {
        SessionTrashOutcome outcome;
        for (const std::string& path : paths) {
            if (path.find("/busy") != std::string::npos) {
                outcome.receipts.push_back({path, cleanup::CleanupItemResult::Skipped, "in use"});
            } else {
                // A moved path goes into both lists, a skipped one into the receipts alone:
                // busy.jsonl with spike.jsonl gives two receipts and one moved path.
                outcome.moved.insert(path);
                outcome.receipts.push_back({path, cleanup::CleanupItemResult::Succeeded, std::nullopt});
            }
        }
        return QtFuture::makeReadyFuture(outcome);
    };
}

}  // namespace sorvi::codingagentsfeature::samples
