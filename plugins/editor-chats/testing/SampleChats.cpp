/*
 * Builds a chat database in memory from a fixed table and answers the model's calls out of it. The
 * constructor fills an overview and a set of sizes, and access() wraps both in functions that take
 * the shared lock, wait at whichever gate is held and then reply. The hold setters and advance()
 * change the gates under that same lock and wake the waiting calls. A deletion removes
 * conversations from the overview, so later reads no longer show them. The object has to be owned
 * by a shared_ptr before access() or inputs() is called, because both hand out weak references to
 * it.
 */
#include "plugins/editor-chats/testing/SampleChats.h"

#include <chrono>
#include <thread>

#include "core/scan-model/ScanCancellationToken.h"

namespace sorvi::editorchats::samples {

namespace {

using codingagents::CursorChatDeletionFailure;
using codingagents::CursorChatMessage;
using codingagents::CursorChatPart;

// A null title, summary or project and an empty daysAgo mean the conversation lacks that value;
// the constructor tests each before using it.
struct Sample {
    const char* id;
    const char* title;
    const char* summary;
    const char* project;
    std::optional<int> daysAgo;
    std::int64_t bytes;
    std::int64_t messages;
    bool archived;
    CursorChatListing listing;
    std::vector<std::string> subagents;
};

// The rows run from the latest to the oldest with the undated one last. The constructor keeps this
// order and ids() returns it, so a new row belongs at the place its age gives it.
const std::vector<Sample>& table() {
    static const std::vector<Sample> samples{
        {"a1f3c2", "Fix the login redirect loop", "Session cookie lost after the OAuth callback", "~/code/portal", 1,
         412'000'000, 186, false, CursorChatListing::Current, {"a1f3c2-s1"}},
        {"b7d9e4", "重构支付模块的重试逻辑", "把重试改成指数退避", "~/code/pay", 3, 268'000'000, 97, false,
         CursorChatListing::Current, {}},
        {"c2e8f1", "Write migration for the orders table", nullptr, "~/code/shop", 12, 96'000'000, 44, false,
         CursorChatListing::Current, {}},
        {"d4a6b3", "Speed up the image thumbnail worker", "Profiling showed the resize dominating", "~/code/media", 26,
         734'000'000, 312, false, CursorChatListing::Current, {"d4a6b3-s1", "d4a6b3-s2", "d4a6b3-s3"}},
        {"e9c1d7", "Explain the flaky websocket test", nullptr, "~/code/portal", 41, 58'000'000, 23, true,
         CursorChatListing::Current, {}},
        {"f3b5a8", "Set up the CI cache for Rust builds", "sccache with a shared bucket", "~/code/engine", 64,
         183'000'000, 71, false, CursorChatListing::Current, {}},
        {"a8e2c6", "翻译帮助文档", nullptr, "~/code/docs", 97, 22'000'000, 12, false, CursorChatListing::None, {}},
        {"b1d4f9", "Draft the release notes for 2.4", nullptr, "~/code/portal", 131, 14'500'000, 9, true,
         CursorChatListing::Current, {}},
        {"c6f7a2", "Parse the vendor CSV export", "Quoted fields with line breaks", "~/code/tools", 204,
         341'000'000, 140, false, CursorChatListing::None, {}},
        {"d2c8e5", "Old project chat about the map view", nullptr, "~/code/legacy", 260, 41'000'000, 18, false,
         CursorChatListing::Project, {}},
        {"e5a3b1", nullptr, nullptr, nullptr, std::nullopt, 7'200'000, 3, false, CursorChatListing::None, {}},
    };
    return samples;
}

}  // namespace

SampleChatsDatabase::SampleChatsDatabase(CursorChatTime now, std::string home)
    : m_home(std::move(home)), m_database(m_home + "/.config/Cursor/User/globalStorage/state.vscdb") {
    m_overview.databasePath = m_database;
    m_overview.fileBytes = 3'180'000'000;
    std::int64_t total = 0;
    for (const Sample& sample : table()) {
        CursorChatConversation conversation;
        conversation.id = sample.id;
        // A sample without a title stands for a conversation the database names none for.
        conversation.untitled = sample.title == nullptr;
        conversation.title = conversation.untitled
                                 ? codingagents::untitledCursorChatTitle().in(scan::AppLocalization::currentLanguage())
                                 : sample.title;
        if (sample.summary != nullptr) conversation.summary = sample.summary;
        // Drops the tilde and puts the home in front: "~/code/pay" with the home "/home/ann"
        // becomes "/home/ann/code/pay".
        if (sample.project != nullptr) conversation.project = m_home + std::string(sample.project).substr(1);
        if (sample.daysAgo) {
            // Ages are whole days of 24 hours, with creation three days before the last update: 12
            // days ago gives 288 hours back for the update and 360 for the creation. The undated
            // sample gets neither.
            conversation.lastUpdatedAt = now - std::chrono::hours(24 * *sample.daysAgo);
            conversation.createdAt = now - std::chrono::hours(24 * (*sample.daysAgo + 3));
        }
        conversation.isArchived = sample.archived;
        conversation.listing = sample.listing;
        conversation.subagentIDs = sample.subagents;
        m_overview.conversations.push_back(conversation);
        // Keyed by the same id as the overview; the deletion looks up here how many bytes a
        // conversation frees.
        m_sizes.conversations[sample.id] = sample.bytes;
        m_sizes.messageCounts[sample.id] = sample.messages;
        total += sample.bytes;
    }
    // These are fixed figures and not sums over the table, so changing a sample's bytes leaves
    // them as they are.
    m_sizes.parts = {{CursorChatPart::Messages, 1'210'000'000}, {CursorChatPart::AgentContent, 640'000'000},
                     {CursorChatPart::Checkpoints, 520'000'000},  {CursorChatPart::RequestContext, 310'000'000},
                     {CursorChatPart::CodeChanges, 180'000'000},  {CursorChatPart::FileSnapshots, 96'000'000},
                     {CursorChatPart::ConversationState, 24'000'000}, {CursorChatPart::Other, 8'000'000}};
    m_sizes.orphanedBytes = 182'000'000;
    // The samples add up to 2,176,700,000 bytes; with the 182,000,000 orphaned ones the total is
    // 2,358,700,000.
    m_sizes.totalBytes = total + m_sizes.orphanedBytes;
}

// Returns a copy made under the lock, so it stays valid while a deletion runs and lacks whatever
// an earlier one removed.
std::vector<std::string> SampleChatsDatabase::ids() const {
    const std::lock_guard guard(m_lock);
    std::vector<std::string> ids;
    for (const auto& conversation : m_overview.conversations) ids.push_back(conversation.id);
    return ids;
}

void SampleChatsDatabase::holdOverview(bool hold) {
    {
        // The flag changes under the lock the waiters test it with, so none can miss the change
        // between its test and its sleep. The notification follows outside the block, so a woken
        // thread does not run straight into a held lock.
        const std::lock_guard guard(m_lock);
        m_holdOverview = hold;
    }
    m_changed.notify_all();
}

// An empty value releases the measuring. A different fraction given while a run already waits
// keeps it waiting but is not reported, since the run reads the fraction once at its start.
void SampleChatsDatabase::holdSizesAt(std::optional<double> fraction) {
    {
        const std::lock_guard guard(m_lock);
        m_holdSizesAt = fraction;
    }
    m_changed.notify_all();
}

void SampleChatsDatabase::holdDeletion(bool hold) {
    {
        const std::lock_guard guard(m_lock);
        m_holdDeletion = hold;
        // Both holding and releasing start the count again, so advances left from an earlier run
        // do not let the next one through.
        m_allowedStage = 0;
    }
    m_changed.notify_all();
}

void SampleChatsDatabase::advance() {
    {
        const std::lock_guard guard(m_lock);
        ++m_allowedStage;
    }
    m_changed.notify_all();
}

// The count stays after a run has ended and goes back to zero when the next one gets past its
// in-use check.
int SampleChatsDatabase::reportedStages() const {
    const std::lock_guard guard(m_lock);
    return m_reportedStages;
}

std::shared_ptr<const CursorChatsAccess> SampleChatsDatabase::access() {
    auto access = std::make_shared<CursorChatsAccess>();
    // The functions keep weak references, so an access held by a model does not keep the database
    // alive. Each call that needs the database locks it for its own duration, which also keeps it
    // alive while the call waits at a gate.
    std::weak_ptr<SampleChatsDatabase> weak = weak_from_this();
    access->overview = [weak](const std::string&, const std::optional<std::string>&)
        -> platform::Result<CursorChatOverview, CursorChatFailure> {
        auto self = weak.lock();
        // Looked at before the gate: a failing read answers at once even while the overview is
        // held, and setting the flag does not reach a read that is already waiting.
        if (!self || self->failOverview) return CursorChatFailure::cannotOpen();
        std::unique_lock guard(self->m_lock);
        // This wait has no cancellation, so a held overview must be released before anything joins
        // the reading thread.
        self->m_changed.wait(guard, [&] { return !self->m_holdOverview; });
        return self->m_overview;
    };
    access->listed = [weak](const std::set<std::string>& ids, const std::string&)
        -> platform::Result<std::set<std::string>, CursorChatFailure> {
        auto self = weak.lock();
        std::set<std::string> listed;
        if (!self) return listed;
        const std::lock_guard guard(self->m_lock);
        for (const auto& conversation : self->m_overview.conversations) {
            // Ids the overview does not hold and conversations that are not listed are both left
            // out of the answer.
            if (ids.contains(conversation.id) && conversation.isListed()) listed.insert(conversation.id);
        }
        return listed;
    };
    access->sizes = [weak](const std::string&, const CursorChatOverview&, int, const scan::ScanCancellationToken* token,
                           const std::function<void(double)>& onProgress) -> platform::Result<CursorChatSizes, CursorChatFailure> {
        auto self = weak.lock();
        if (!self) return CursorChatFailure::cancelled();
        // Copied out so that the progress callback runs without the lock; a callback that asked
        // this database something would otherwise block on it.
        std::optional<double> hold;
        {
            const std::lock_guard guard(self->m_lock);
            hold = self->m_holdSizesAt;
        }
        if (hold && onProgress) onProgress(*hold);
        // The token has no waiting of its own: look at it every few milliseconds.
        for (;;) {
            // Checked ahead of the gate in every round, so a stopped run ends as cancelled even if
            // the gate opened meanwhile.
            if (token != nullptr && token->isCancelled()) return CursorChatFailure::cancelled();
            // Scoped to one round, so the lock is free while the token is checked and is released
            // again by the break, before the code below locks the same mutex.
            std::unique_lock guard(self->m_lock);
            if (!self->m_holdSizesAt) break;
            self->m_changed.wait_for(guard, std::chrono::milliseconds(10));
        }
        if (onProgress) onProgress(1.0);
        const std::lock_guard guard(self->m_lock);
        return self->m_sizes;
    };
    // Needs no database: any id gets the same four messages, with ids built from it such as
    // "a1f3c2-1", and the other two arguments are ignored. The second message has an empty text
    // and names read_file instead.
    access->messages = [](const std::string& id, const std::string&, std::int64_t)
        -> platform::Result<CursorChatMessagePage, CursorChatFailure> {
        CursorChatMessagePage page;
        page.messages = {
            {id + "-1", true, "The page keeps sending me back to the sign-in form after I log in. Can you find out why?",
             std::nullopt, std::nullopt},
            {id + "-2", false, "", std::string("read_file"), std::nullopt},
            {id + "-3", false,
             "The session cookie is set with SameSite=Strict, so the browser drops it on the redirect back from the "
             "identity provider. Setting it to Lax fixes the loop.",
             std::nullopt, std::nullopt},
            {id + "-4", true, "好的，改成 Lax 吧。", std::nullopt, std::nullopt},
        };
        page.total = 4;
        return page;
    };
    access->deleteConversations = [weak](const std::string&, const std::set<std::string>& ids, const CursorChatDeletionHooks& hooks)
        -> platform::Result<CursorChatDeletionResult, CursorChatDeletionError> {
        auto self = weak.lock();
        if (!self) return CursorChatDeletionError(CursorChatDeletionFailure::inUse());
        // Asked once, before the first stage; a refused run leaves the overview and the stage
        // count untouched.
        if (hooks.isInUse && hooks.isInUse()) return CursorChatDeletionError(CursorChatDeletionFailure::inUse());
        const std::vector<CursorChatDeletionStage> stages{
            CursorChatDeletionStage::deleting(0.0), CursorChatDeletionStage::deleting(0.6),
            CursorChatDeletionStage::checking(0.0), CursorChatDeletionStage::checking(0.55),
            CursorChatDeletionStage::releasing()};
        // Blocks until `stage` advances have come in, or passes at once without the hold. Stage 0
        // needs none, stage 1 needs one, and the call after the loop needs five for the five
        // stages.
        const auto waitFor = [&](int stage) {
            std::unique_lock guard(self->m_lock);
            self->m_changed.wait(guard, [&] { return !self->m_holdDeletion || self->m_allowedStage >= stage; });
        };
        {
            const std::lock_guard guard(self->m_lock);
            self->m_reportedStages = 0;
        }
        for (std::size_t i = 0; i < stages.size(); ++i) {
            waitFor(static_cast<int>(i));
            if (hooks.onProgress) hooks.onProgress(stages[i]);
            // Locked after the callback has returned, so a reader who sees a count of 3 knows that
            // the third stage has been handed over completely.
            const std::lock_guard guard(self->m_lock);
            self->m_reportedStages = static_cast<int>(i) + 1;
        }
        waitFor(static_cast<int>(stages.size()));
        const std::lock_guard guard(self->m_lock);
        CursorChatDeletionResult result;
        // The predicate also does the bookkeeping, which works because it runs once for each
        // conversation. Ids that match none are skipped and neither freed nor counted.
        std::erase_if(self->m_overview.conversations, [&](const CursorChatConversation& conversation) {
            if (!ids.contains(conversation.id)) return false;
            result.freedBytes += self->m_sizes.conversations[conversation.id];
            ++result.removedConversations;
            return true;
        });
        // Removing c2e8f1 alone takes the file from 3,180,000,000 to 3,084,000,000 bytes.
        self->m_overview.fileBytes -= result.freedBytes;
        return result;
    };
    access->hasOpen = [](const std::vector<std::string>&) { return false; };
    // Read at each call, so a test can lower the space in the middle of a run; zero once the
    // database is gone.
    access->freeSpace = [weak](const std::string&) {
        auto self = weak.lock();
        return self ? self->availableBytes.load() : std::int64_t{0};
    };
    return access;
}

// Names the cache and the record inside `storage` without creating either. The record's name is
// derived from the database path, so two databases can share one storage folder.
CursorChatsInputs SampleChatsDatabase::inputs(const std::string& storage) {
    CursorChatsInputs inputs;
    inputs.database = m_database;
    inputs.workspaces = m_home + "/.config/Cursor/User/workspaceStorage";
    inputs.cacheFile = storage + "/" + std::string(sizeCacheFileName);
    inputs.unfinishedFile = storage + "/" + unfinishedFileName(m_database);
    inputs.access = access();
    std::weak_ptr<SampleChatsDatabase> weak = weak_from_this();
    // Reads the flag at each call, so a test can start or quit the editor after the model is made;
    // a database that is gone counts as not running.
    inputs.isCursorRunning = [weak] {
        auto self = weak.lock();
        return self && self->cursorRunning.load();
    };
    inputs.availableBytes = [weak] {
        auto self = weak.lock();
        return self ? self->availableBytes.load() : std::int64_t{0};
    };
    inputs.isProtected = [] { return false; };
    return inputs;
}

}  // namespace sorvi::editorchats::samples
