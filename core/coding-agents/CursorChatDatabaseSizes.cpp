/*
 * Adds up how many bytes the chat database's values take, by conversation and by kind of content.
 * CursorChatDatabase::sizes reads the lowest and highest row id, cuts that range into one piece
 * per worker, and lets each worker scan its piece over its own connection. A worker sorts rows
 * with sizesClassify into private sums and takes the shared lock only to report progress and, at
 * the end, to merge. The first failure kept under that lock decides the outcome, and partial sums
 * are dropped on failure or cancellation.
 */
#include <algorithm>
#include <mutex>
#include <unordered_map>

#include <sqlite3.h>

#include "core/coding-agents/CursorChatAccessGate.h"
#include "core/coding-agents/CursorChatDatabase.h"
#include "core/coding-agents/SQLiteFile.h"
#include "core/scan-model/ScanCancellationToken.h"
#include "platform/ParallelFor.h"

namespace sorvi::codingagents {

namespace {

// Row ids span the whole signed 64-bit range, so partition bounds are worked out in 128 bits.
__extension__ typedef __int128 SizesWide;

// Tells which part a key prefix counts towards. With ownedByConversation set, the text after the
// first colon is looked up as a conversation or subagent id.
struct SizesPrefix {
    std::string_view prefix;
    CursorChatPart part;
    bool ownedByConversation;
};

// The catch-all entry has to stay last, because sizesClassify starts from back() and keeps it when
// no prefix matches.
constexpr std::array<SizesPrefix, 12> sizesPrefixes{{
    {"bubbleId", CursorChatPart::Messages, true},
    {"checkpointId", CursorChatPart::Checkpoints, true},
    {"messageRequestContext", CursorChatPart::RequestContext, true},
    {"codeBlockDiff", CursorChatPart::CodeChanges, true},
    {"codeBlockPartialInlineDiffFates", CursorChatPart::CodeChanges, true},
    {"ofsContent", CursorChatPart::FileSnapshots, true},
    {"composerData", CursorChatPart::ConversationState, true},
    {"composerVirtualRowHeights", CursorChatPart::ConversationState, true},
    {"composerRootWriterDiagnostic", CursorChatPart::ConversationState, true},
    {"inlineDiff", CursorChatPart::CodeChanges, false},
    {"agentKv", CursorChatPart::AgentContent, false},
    {"", CursorChatPart::Other, false},
}};

using SizesOwners = std::unordered_map<std::string, std::string>;

// Counts one row into several sums at once. The bytes are in totalBytes and in exactly one part,
// so the parts add up to the total. Rows of an owned kind also land either in a conversation or in
// orphanedBytes; the other kinds land in neither.
void sizesClassify(std::string_view key, std::int64_t bytes, const SizesOwners& owners, CursorChatSizes& sizes) {
    sizes.totalBytes += bytes;
    const auto colon = key.find(':');
    if (colon == std::string_view::npos) {
        sizes.parts[CursorChatPart::Other] += bytes;
        return;
    }
    const std::string_view prefix = key.substr(0, colon);
    const SizesPrefix* kind = &sizesPrefixes.back();
    // The whole prefix must match, so "bubbleIdX:1" is not taken for "bubbleId".
    for (const SizesPrefix& candidate : sizesPrefixes) {
        if (candidate.prefix == prefix) {
            kind = &candidate;
            break;
        }
    }
    sizes.parts[kind->part] += bytes;
    if (!kind->ownedByConversation) return;
    std::string_view id = key.substr(colon + 1);
    // Cuts the id at the next colon, or keeps the rest if there is none: "bubbleId:abc:7" and
    // "composerData:abc" both give "abc".
    id = id.substr(0, id.find(':'));
    const auto owner = owners.find(std::string(id));
    if (owner == owners.end()) {
        sizes.orphanedBytes += bytes;
        return;
    }
    // Booked under the owner's id, not the key's, so a subagent's rows and messages count for its
    // parent conversation.
    sizes.conversations[owner->second] += bytes;
    if (kind->part == CursorChatPart::Messages) sizes.messageCounts[owner->second] += 1;
}

// Only adds, so the order in which workers finish doesn't change the sums.
void sizesMerge(CursorChatSizes& into, const CursorChatSizes& from) {
    for (const auto& [id, bytes] : from.conversations) into.conversations[id] += bytes;
    for (const auto& [id, count] : from.messageCounts) into.messageCounts[id] += count;
    for (const auto& [part, bytes] : from.parts) into.parts[part] += bytes;
    into.orphanedBytes += from.orphanedBytes;
    into.totalBytes += from.totalBytes;
}

// State the workers share. The lock guards sizes, error and completed; total is set before the
// workers start and only read afterwards. It starts at 1 so that fraction() never divides by zero.
struct SizesShared {
    std::mutex lock;
    CursorChatSizes sizes;
    std::optional<CursorChatFailure> error;
    SizesWide completed = 0;
    SizesWide total = 1;

    double fraction() const { return static_cast<double>(completed) / static_cast<double>(total); }
};

// Measured in row ids passed, not in rows read, so gaps left by deleted rows count as progress.
// Cancellation is looked at on the same beat.
constexpr std::int64_t sizesProgressStep = 20000;

}  // namespace

platform::Result<CursorChatSizes, CursorChatFailure> CursorChatDatabase::sizes(const std::string& database, const CursorChatOverview& overview,
                                                            int workers, const scan::ScanCancellationToken* cancellation,
                                                            const std::function<void(double)>& onProgress) {
    // Held until return, which keeps out anyone wanting this mutex exclusively while the workers
    // read.
    const std::shared_lock gate(CursorChatAccessGate::mutex());
    std::optional<std::int64_t> lowest;
    std::optional<std::int64_t> highest;
    {
        auto file = SQLiteFile::openReadOnly(database);
        if (!file) return file.error();
        auto statement = file->prepare("SELECT min(rowid), max(rowid) FROM cursorDiskKV");
        if (!statement) return statement.error();
        auto step = statement->step();
        if (!step) return step.error();
        // On an empty table min and max still give one row, with both columns null. The bounds
        // then stay unset, the scan is skipped and the sums come back as zero.
        if (*step == SQLiteStatement::Step::Row && !statement->isNull(0) && !statement->isNull(1)) {
            lowest = statement->int64(0);
            highest = statement->int64(1);
        }
    }

    SizesOwners owners;
    for (const CursorChatConversation& conversation : overview.conversations) {
        owners[conversation.id] = conversation.id;
        for (const std::string& sub : conversation.subagentIDs) owners[sub] = conversation.id;
    }

    const int partitions = std::max(workers, 1);
    SizesShared shared;
    if (lowest && highest) {
        // Every row id from the lowest (which may be zero or negative) to the highest.
        const SizesWide span = static_cast<SizesWide>(*highest) - static_cast<SizesWide>(*lowest) + 1;
        // Rounded up so the pieces cover the whole span. Row ids -5 to 4 with 4 workers give span
        // 10 and chunk 3: -5..-3, -2..0, 1..3 and 4..4.
        const SizesWide chunk = span / partitions + 1;
        shared.total = span;
        // length() on text counts characters, so SQLite before 3.43, which lacks octet_length,
        // needs the cast to a blob to count bytes.
        const std::string sizeExpression =
            sqlite3_libversion_number() >= 3043000 ? "octet_length(value)" : "length(CAST(value AS BLOB))";
        const std::string sql = "SELECT rowid, key, " + sizeExpression + " FROM cursorDiskKV WHERE rowid >= ?1 AND rowid <= ?2";

        platform::parallelFor(static_cast<std::size_t>(partitions), [&](std::size_t index) {
            const SizesWide offset = chunk * static_cast<SizesWide>(index);
            // With more workers than row ids, the surplus ones have nothing to read.
            if (offset >= span) return;
            const SizesWide end = std::min(offset + chunk, span);  // exclusive, relative to lowest
            const auto first = static_cast<std::int64_t>(static_cast<SizesWide>(*lowest) + offset);
            const auto last = static_cast<std::int64_t>(static_cast<SizesWide>(*lowest) + end - 1);
            CursorChatSizes local;
            // One below the first id, kept in 128 bits because first may be the smallest 64-bit
            // value.
            SizesWide reported = static_cast<SizesWide>(first) - 1;
            std::optional<CursorChatFailure> failure;
            auto file = SQLiteFile::openReadOnly(database);
            if (!file) {
                failure = file.error();
            } else if (auto statement = file->prepare(sql, {first, last}); !statement) {
                failure = statement.error();
            } else {
                SizesWide rowid = reported;
                for (;;) {
                    auto step = statement->step();
                    if (!step) {
                        failure = step.error();
                        break;
                    }
                    if (*step == SQLiteStatement::Step::Done) break;
                    if (!statement->isNull(0)) rowid = statement->int64(0);
                    const std::int64_t bytes = statement->int64(2);
                    if (auto key = statement->text(1)) sizesClassify(*key, bytes, owners, local);
                    if (rowid - reported >= sizesProgressStep) {
                        double fraction = 0;
                        {
                            const std::lock_guard lock(shared.lock);
                            shared.completed += rowid - reported;
                            fraction = shared.fraction();
                        }
                        // Called without the lock, so a slow callback doesn't hold up other
                        // workers. It must cope with calls from several threads and with fractions
                        // arriving out of order.
                        if (onProgress) onProgress(fraction);
                        reported = rowid;
                        if (cancellation != nullptr && cancellation->isCancelled()) break;
                    }
                }
            }
            const std::lock_guard lock(shared.lock);
            if (failure && !shared.error) shared.error = std::move(failure);
            // Credits the ids after the last report, including gaps and rows not reached, so each
            // piece adds exactly its own width to completed.
            const SizesWide rest = static_cast<SizesWide>(last) - reported;
            if (rest > 0) shared.completed += rest;
            sizesMerge(shared.sizes, local);
        });
    }

    // A real failure is told before a cancellation.
    if (shared.error) return *shared.error;
    if (cancellation != nullptr && cancellation->isCancelled()) return CursorChatFailure::cancelled();
    if (onProgress) onProgress(1.0);
    return std::move(shared.sizes);
}

}  // namespace sorvi::codingagents
