/*
 * Keeps a made-up set of chats in memory and offers it through the same access functions the chats
 * model takes as input, so the model can run without a database. The constructor fills the
 * overview, sizes and messages; the access functions then read them, and deletion changes them,
 * under one lock. Flags can hold a measurement or a deletion midway, or make measuring fail. The
 * access functions keep a bare pointer to the sample object, so it must outlive them.
 */
#include "plugins/editor-chats/testing/CursorChatsSamples.h"

#include <thread>
#include <utility>

#include "core/scan-model/ScanCancellationToken.h"

namespace sorvi::editorchats::testing {

namespace {

using std::chrono::hours;
using Clock = std::chrono::system_clock;

// One conversation in compact form. `title` may be null, but `summary` and `project` are
// dereferenced and use "" for none.
struct SampleRow {
    const char* id;
    const char* title;
    const char* summary;
    const char* project;
    // Ages are counted back from the `now` given to the constructor; an empty one leaves the
    // conversation without that date.
    std::optional<int> hoursAgo;
    std::optional<int> createdHoursAgo;
    bool archived;
    CursorChatListing listing;
    std::set<std::string> subagents;
    std::int64_t bytes;
    // Empty leaves the conversation out of the message counts, whereas 0 records a known count of
    // none.
    std::optional<std::int64_t> messageCount;
};

CursorChatConversation conversationOf(const SampleRow& row, Clock::time_point now) {
    CursorChatConversation c;
    c.id = row.id;
    // A row without a title stands for a conversation the database names none for.
    c.untitled = row.title == nullptr;
    c.title = c.untitled ? codingagents::untitledCursorChatTitle().in(scan::AppLocalization::currentLanguage()) : row.title;
    if (*row.summary != '\0') c.summary = row.summary;
    if (*row.project != '\0') c.project = row.project;
    if (row.hoursAgo) c.lastUpdatedAt = now - hours(*row.hoursAgo);
    if (row.createdHoursAgo) c.createdAt = now - hours(*row.createdHoursAgo);
    c.isArchived = row.archived;
    c.listing = row.listing;
    c.subagentIDs.assign(row.subagents.begin(), row.subagents.end());
    return c;
}

// A message that only stands for a tool call has empty text and a tool name.
codingagents::CursorChatMessage message(std::string id, bool isUser, std::string text, std::optional<std::string> tool = std::nullopt) {
    return {std::move(id), isUser, std::move(text), std::move(tool), std::nullopt};
}

}  // namespace

SampleChats::SampleChats(Clock::time_point now) {
    // Sizes are decimal megabytes. The ages run from 1 hour through 50 hours and 9, 45, 100, 120
    // and 200 days to no date at all, so they fall on both sides of one, three and six months. Six
    // rows are Current, one is Project and one is None.
    const std::int64_t mb = 1'000'000;
    // Newest first, as the editor's list is read.
    const std::vector<SampleRow> rows{
        {"c-today", "Write unit tests for the cache", "", "/home/u/src/cache", 1, 3, false, CursorChatListing::Current, {},
         7 * mb, 9},
        {"c-refactor", "Refactor the billing module", "Split invoices from payments and moved the tax rules into one place.",
         "/home/u/src/billing", 50, 960, false, CursorChatListing::Current, {"s-1", "s-2", "s-3"}, 220 * mb, 184},
        {"c-login", "Fix the login redirect", "", "/home/u/src/web", 216, 230, false, CursorChatListing::Current, {"s-4"},
         48 * mb, 1},
        {"c-notes", "Draft release notes", "", "", 1080, 1100, true, CursorChatListing::Current, {}, 12 * mb, 0},
        {"c-legacy", "Old workspace chat", "", "/home/u/src/legacy", 2400, 2500, false, CursorChatListing::Project, {},
         30 * mb, 12},
        {"c-parser", "Explore the parser", "Why the grammar is ambiguous around generics.", "/home/u/src/parser", 2880,
         3000, false, CursorChatListing::None, {}, 95 * mb, 40},
        {"c-ci", "Set up continuous integration", "", "/home/u/src/ci", 4800, 4900, true, CursorChatListing::Current, {},
         60 * mb, 22},
        {"c-undated", nullptr, "", "", std::nullopt, std::nullopt, false, CursorChatListing::Current, {},
         3 * mb, 2},
    };
    overview.databasePath = "/home/u/.config/Cursor/User/globalStorage/state.vscdb";
    overview.fileBytes = 640 * mb;
    for (const SampleRow& row : rows) {
        overview.conversations.push_back(conversationOf(row, now));
        sizes.conversations[row.id] = row.bytes;
        if (row.messageCount) sizes.messageCounts[row.id] = *row.messageCount;
        // The total is the sum of the rows, 475 MB here, and deletion relies on that when it
        // subtracts a row's size.
        sizes.totalBytes += row.bytes;
    }
    using codingagents::CursorChatPart;
    // Set by hand, not derived from the rows: the parts add up to 490,999,999 bytes, and neither a
    // changed row nor a deletion alters them. The last one is a single byte short of a megabyte.
    sizes.parts = {{CursorChatPart::Messages, 180 * mb},      {CursorChatPart::AgentContent, 150 * mb},
                   {CursorChatPart::Checkpoints, 90 * mb},    {CursorChatPart::RequestContext, 40 * mb},
                   {CursorChatPart::CodeChanges, 20 * mb},    {CursorChatPart::FileSnapshots, 8 * mb},
                   {CursorChatPart::ConversationState, 2 * mb}, {CursorChatPart::Other, 999'999}};
    sizes.orphanedBytes = 35 * mb;

    std::string longText;
    // The sentence is 80 characters with its closing space, so the message comes to 3,200.
    for (int i = 0; i < 40; ++i) longText += "The tax rules now live in one module, so every invoice reads them the same way. ";
    // Four messages stand beside the figure 184, which is this row's message count, as for a page
    // out of a longer conversation.
    messages["c-refactor"] = {{message("b-1", true, "Split the billing module: invoices in one place, payments in another."),
                               message("b-2", false, "I'll start by listing where the tax rules are read."),
                               message("b-3", false, "", std::string("edit_file")),
                               message("b-4", false, longText)},
                              184};
    messages["c-login"] = {{message("b-5", true, "After signing in, the page goes back to the start. Why?")}, 1};
    messages["c-today"] = {{message("b-6", false, "", std::string("run_terminal_command")),
                            message("b-7", false, "", std::string("read_file"))},
                           2};
}

// Each call makes a new set of functions over the same data, so a deletion through one set shows
// in the others.
std::shared_ptr<const CursorChatsAccess> SampleChats::access() {
    auto a = std::make_shared<CursorChatsAccess>();
    a->overview = [this](const std::string&, const std::optional<std::string>&) -> platform::Result<CursorChatOverview, CursorChatFailure> {
        const std::lock_guard guard(lock);
        return overview;
    };
    a->listed = [this](const std::set<std::string>& ids, const std::string&) -> platform::Result<std::set<std::string>, CursorChatFailure> {
        const std::lock_guard guard(lock);
        std::set<std::string> found;
        for (const CursorChatConversation& c : overview.conversations) {
            // Conversations listed as Project or None are left out, even when their id is asked
            // for.
            if (ids.contains(c.id) && c.listing == CursorChatListing::Current) found.insert(c.id);
        }
        return found;
    };
    a->sizes = [this](const std::string&, const CursorChatOverview&, int, const scan::ScanCancellationToken* token,
                      const std::function<void(double)>& onProgress) -> platform::Result<CursorChatSizes, CursorChatFailure> {
        // Progress is reported once, before any hold, so a held measurement already shows 42
        // percent. The wait polls every 5 ms without taking the lock, so other calls go on
        // meanwhile. With a null token only clearing the flag ends it.
        if (onProgress) onProgress(0.42);
        while (holdMeasuring && !(token != nullptr && token->isCancelled())) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // Cancelling is checked first, so a cancelled run reports that even when measuring is set
        // to fail.
        if (token != nullptr && token->isCancelled()) return CursorChatFailure::cancelled();
        if (measuringFails) return CursorChatFailure::readFailed("disk I/O error");
        const std::lock_guard guard(lock);
        return sizes;
    };
    a->messages = [this](const std::string& id, const std::string&, std::int64_t) -> platform::Result<CursorChatMessagePage, CursorChatFailure> {
        const std::lock_guard guard(lock);
        const auto found = messages.find(id);
        // An id without sample messages gives an empty page, not a failure.
        return found == messages.end() ? CursorChatMessagePage{} : found->second;
    };
    a->deleteConversations = [this](const std::string&, const std::set<std::string>& ids, const CursorChatDeletionHooks& hooks)
        -> platform::Result<CursorChatDeletionResult, CursorChatDeletionError> {
        // The hooks run before the lock is taken, so they may call back into these functions. The
        // hold sits after the first stage and before any data changes: until it is released, the
        // conversations are all still there.
        if (hooks.onProgress) hooks.onProgress(CursorChatDeletionStage::deleting(0));
        while (holdDeletion) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (hooks.onProgress) hooks.onProgress(CursorChatDeletionStage::checking(0.5));
        if (hooks.onProgress) hooks.onProgress(CursorChatDeletionStage::releasing());
        std::int64_t freed = 0;
        {
            const std::lock_guard guard(lock);
            std::erase_if(overview.conversations, [&](const CursorChatConversation& c) { return ids.contains(c.id); });
            // Ids without a recorded size add nothing, so deleting the same one again frees 0
            // bytes. Deleting c-refactor frees 220 MB: the total goes from 475 to 255 MB and the
            // file from 640 to 420 MB.
            for (const std::string& id : ids) {
                const auto size = sizes.conversations.find(id);
                if (size == sizes.conversations.end()) continue;
                freed += size->second;
                sizes.totalBytes -= size->second;
                sizes.conversations.erase(size);
            }
            overview.fileBytes -= freed;
        }
        // Both counts follow from the number of ids asked for, found or not: three ids report 3
        // and 30.
        return CursorChatDeletionResult{static_cast<std::int64_t>(ids.size()), static_cast<std::int64_t>(ids.size()) * 10, freed};
    };
    a->hasOpen = [](const std::vector<std::string>&) { return false; };
    a->freeSpace = [](const std::string&) { return std::int64_t{50'000'000'000}; };
    return a;
}

// Gathers what a model needs around the sample data. The caller must keep `chats` alive, since the
// access made from it does not.
CursorChatsInputs sampleInputs(const std::shared_ptr<SampleChats>& chats, const std::shared_ptr<SampleFlags>& flags,
                               const std::string& database, const std::string& storage) {
    CursorChatsInputs in;
    in.database = database;
    in.workspaces = storage + "/workspaceStorage";
    in.cacheFile = storage + "/" + std::string(sizeCacheFileName);
    in.unfinishedFile = storage + "/" + unfinishedFileName(database);
    in.access = chats->access();
    // These functions share ownership of `flags` and load the value at each call, so a test can
    // change a flag after the inputs are made.
    in.isCursorRunning = [flags] { return flags->cursorRunning.load(); };
    in.availableBytes = [flags] { return flags->availableBytes.load(); };
    in.isProtected = [flags] { return flags->isProtected.load(); };
    return in;
}

}  // namespace sorvi::editorchats::testing
