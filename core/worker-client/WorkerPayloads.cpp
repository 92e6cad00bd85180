/*
 * Reads the worker's result payloads in two ways. The general way parses the text into a tree and
 * lets decoders pick members through a Reader, failing with an error. The direct way serves the
 * purge line alone: it walks the text once with a pull reader, fills the records as members arrive
 * and answers only yes or no. Since members may come in any order there, required ones are tracked
 * as bits and checked when their object ends. Both ways must accept the same values, so a change
 * to a purge field belongs in both.
 */
#include "core/worker-client/WorkerPayloads.h"

#include <algorithm>

#include "core/worker-client/WalkedRecord.h"
#include "platform/Json.h"
#include "platform/JsonPullReader.h"
#include "platform/JsonReader.h"

namespace sorvi::workerclient {

namespace {

using Json = nlohmann::json;
using platform::json::Reader;

scan::WalkedIdentity walkedIdentity(const Reader& o) { return readWalkedIdentity(o); }

// "staying_folders", absent or null when the walk set nothing apart.
std::vector<std::string> stayingFolders(const Reader& o) {
    const Json* folders = o.member("staying_folders");
    // The list is read only when the member is there and not null; a value of another kind still
    // goes to the strict read and isn't taken for an empty list.
    return folders == nullptr || folders->is_null() ? std::vector<std::string>{} : o.strings("staying_folders");
}

NativeSummaryReport::Summary decodeSummary(const Reader& o) {
    // The plain reads are for required members and the optional ones may be absent or null. The
    // staying figures fall back to 0, so a summary without them looks like one where nothing was
    // set apart. Values are placed by position and must keep the record's field order.
    return {o.string("path"),
            o.int64("bytes"),
            o.int64("items"),
            o.optionalBool("truncated"),
            o.optionalInt64("inaccessible_item_count"),
            walkedIdentity(o),
            stayingFolders(o),
            o.optionalInt64("staying_bytes").value_or(0),
            o.optionalInt64("staying_items").value_or(0)};
}

NativePurgeReport::Entry::ObjectEvidence decodeEvidence(const Reader& o) {
    // All six members are required, so one incomplete object fails the payload and not just its
    // own entry.
    return {o.string("path"),
            o.uint64("device"),
            o.uint64("inode"),
            o.uint64("hard_link_count"),
            o.int64("logical_bytes"),
            o.int64("allocated_bytes")};
}

NativePurgeReport::Entry decodePurgeEntry(const Reader& o) {
    return {o.string("name"),
            o.string("path"),
            o.string("target"),
            o.int64("byte_count"),
            o.optionalInt64("file_count"),
            o.optionalInt64("directory_count"),
            o.optionalInt64("evidence_version"),
            o.optionalList("objects", decodeEvidence),
            o.optionalBool("truncated"),
            o.optionalInt64("inaccessible_item_count"),
            walkedIdentity(o)};
}

NativeInstallerReport::Entry decodeInstallerEntry(const Reader& o) {
    return {o.string("name"), o.string("path"),
            o.string("source"), o.int64("byte_count"), walkedIdentity(o)};
}

template <typename Decode>
auto decodeParsed(const Json& value, Decode decode) -> platform::Result<decltype(decode(std::declval<const Reader&>()))> {
    // The object check is wrapped around the caller's decoder, so the decoders passed in can go
    // straight to their members.
    return platform::json::read<decltype(decode(std::declval<const Reader&>()))>(
        value,
        [&](const Reader& o) {
            if (!o.value().is_object()) o.typeMismatch("Dictionary<String, Any>");
            return decode(o);
        },
        "decode");
}

template <typename Decode>
auto decodeTop(std::string_view text, Decode decode)
    -> platform::Result<decltype(decode(std::declval<const Reader&>()))> {
    auto value = platform::json::parseStrict(text);
    if (!value) {
        return value.error();
    }
    return decodeParsed(value.value(), decode);
}

NativePurgeReport decodePurge(const Reader& o) {
    return NativePurgeReport{o.string("root_path"), o.list("entries", decodePurgeEntry),
                             o.optionalInt64("inaccessible_item_count")};
}

// The direct reading of the purge line. Each reader consumes one value and refuses what the
// parsed way's Reader refuses: a required member missing or null, a member of another type, an
// integer out of its type's range (the same conversions, asInt64/asUInt64). Unknown members are
// skipped, still checked strictly.
using platform::json::JsonPullReader;
using PullKind = JsonPullReader::Kind;

// Gives the string read the same shape as the other pull functions, (reader, out) returning
// success, so that they can be passed to one another as `read`.
bool pullString(JsonPullReader& r, std::string& out) { return r.readString(out); }

template <typename T, typename Convert>
bool pullInteger(JsonPullReader& r, T& out, Convert convert) {
    Json number;
    if (!r.readNumber(number)) return false;
    // Only the success of the conversion counts here and its message is dropped. `out` is written
    // after the conversion has succeeded, so a number out of range leaves it as it was.
    auto value = convert(number, std::string_view());
    if (!value) return false;
    out = *value;
    return true;
}

bool pullInt64(JsonPullReader& r, std::int64_t& out) { return pullInteger(r, out, platform::json::asInt64); }
bool pullUInt64(JsonPullReader& r, std::uint64_t& out) { return pullInteger(r, out, platform::json::asUInt64); }

// An optional member: null is nothing; anything else is read by `read`.
template <typename T, typename Read>
bool pullOptional(JsonPullReader& r, std::optional<T>& out, Read read) {
    // The null has to be consumed as well, or the reader would still stand on it when the next
    // member is asked for.
    if (r.peek() == PullKind::Null) {
        out.reset();
        return r.readNull();
    }
    T value{};
    if (!read(r, value)) return false;
    out = std::move(value);
    return true;
}

bool pullBool(JsonPullReader& r, bool& out) { return r.readBoolean(out); }

// Reads an object's members through `member(key)`, which returns 1 when it read the value, 0
// when the key is unknown (the value is skipped) and -1 on a fault.
template <typename Member>
bool pullObject(JsonPullReader& r, Member member) {
    if (!r.beginObject()) return false;
    std::string key;
    // The loop ends at the closing brace and also on a fault, which is why failed() is asked
    // afterwards. A callback that returns 0 must not have touched the value, because it is skipped
    // here; one that returns 1 must have consumed exactly that value.
    while (r.nextMember(key)) {
        const int read = member(key);
        if (read < 0) return false;
        if (read == 0 && !r.skipValue()) return false;
    }
    return !r.failed();
}

template <typename T, typename Read>
bool pullArray(JsonPullReader& r, std::vector<T>& out, Read read) {
    if (!r.beginArray()) return false;
    // Clearing keeps the capacity, so space reserved by the caller survives. Each element starts
    // as a fresh T, and optional members of one element can't carry over into the next.
    out.clear();
    while (r.nextElement()) {
        T value{};
        if (!read(r, value)) return false;
        out.push_back(std::move(value));
    }
    return !r.failed();
}

// Maps a read of a known key to pullObject's codes; 0 stays reserved for unknown keys.
int pullResult(bool ok) { return ok ? 1 : -1; }

// Returns true so that it can stand before the read in one && expression. The bit is set even if
// that read then fails, but the failure already rejects the object.
bool markSeen(unsigned& seen, unsigned bit) {
    seen |= bit;
    return true;
}

bool pullEvidence(JsonPullReader& r, NativePurgeReport::Entry::ObjectEvidence& out) {
    unsigned seen = 0;
    const bool ok = pullObject(r, [&](const std::string& key) {
        if (key == "path") return pullResult(markSeen(seen, 1u) && pullString(r, out.path));
        if (key == "device") return pullResult(markSeen(seen, 2u) && pullUInt64(r, out.device));
        if (key == "inode") return pullResult(markSeen(seen, 4u) && pullUInt64(r, out.inode));
        if (key == "hard_link_count") return pullResult(markSeen(seen, 8u) && pullUInt64(r, out.hardLinkCount));
        if (key == "logical_bytes") return pullResult(markSeen(seen, 16u) && pullInt64(r, out.logicalBytes));
        if (key == "allocated_bytes") return pullResult(markSeen(seen, 32u) && pullInt64(r, out.allocatedBytes));
        return 0;
    });
    // The six bits add up to 63. Without "inode" the sum is 59 and the object is refused, though
    // each member present was read well. A new required member needs the next bit and a new total.
    return ok && seen == 63u;
}

bool pullPurgeEntry(JsonPullReader& r, NativePurgeReport::Entry& out) {
    unsigned seen = 0;
    // Gathered apart because the three members may come in any order and mean something only
    // together; they are combined once the object has ended.
    WalkedRecordMembers walked;
    const bool ok = pullObject(r, [&](const std::string& key) {
        if (key == "name") return pullResult(markSeen(seen, 1u) && pullString(r, out.name));
        if (key == "path") return pullResult(markSeen(seen, 2u) && pullString(r, out.path));
        if (key == "target") return pullResult(markSeen(seen, 4u) && pullString(r, out.target));
        if (key == "byte_count") return pullResult(markSeen(seen, 8u) && pullInt64(r, out.byteCount));
        // Optional members set no bit, so their absence doesn't count against the entry.
        if (key == "file_count") return pullResult(pullOptional(r, out.fileCount, pullInt64));
        if (key == "directory_count") return pullResult(pullOptional(r, out.directoryCount, pullInt64));
        if (key == "evidence_version") return pullResult(pullOptional(r, out.evidenceVersion, pullInt64));
        if (key == "objects") {
            // The worker writes the file count first: the list is sized once, up to the
            // worker's item limit, instead of growing object by object.
            const std::size_t expected =
                out.fileCount ? static_cast<std::size_t>(std::clamp<std::int64_t>(*out.fileCount, 0, 50'000)) : 0;
            // The clamp comes before the cast, so a count of -3 reserves nothing instead of a huge
            // size, and 2,000,000 reserves 50,000. The count is only a hint: a longer list still
            // grows, and a list that comes before "file_count" starts with no reserve.
            return pullResult(pullOptional(r, out.objects, [expected](JsonPullReader& reader, auto& list) {
                list.reserve(expected);
                return pullArray(reader, list, pullEvidence);
            }));
        }
        if (key == "truncated") return pullResult(pullOptional(r, out.truncated, pullBool));
        if (key == "inaccessible_item_count") return pullResult(pullOptional(r, out.inaccessibleItemCount, pullInt64));
        if (key == "device") return pullResult(pullOptional(r, walked.device, pullUInt64));
        if (key == "inode") return pullResult(pullOptional(r, walked.inode, pullUInt64));
        if (key == "mount") return pullResult(pullOptional(r, walked.mount, pullUInt64));
        return 0;
    });
    out.walkedAs = walked.identity();
    // The four required members make 15; an entry without "target" ends at 11 and is refused, and
    // the whole report with it.
    return ok && seen == 15u;
}

bool pullPurgeReport(JsonPullReader& r, NativePurgeReport& out) {
    unsigned seen = 0;
    const bool ok = pullObject(r, [&](const std::string& key) {
        if (key == "root_path") return pullResult(markSeen(seen, 1u) && pullString(r, out.rootPath));
        if (key == "entries") return pullResult(markSeen(seen, 2u) && pullArray(r, out.entries, pullPurgeEntry));
        if (key == "inaccessible_item_count") return pullResult(pullOptional(r, out.inaccessibleItemCount, pullInt64));
        return 0;
    });
    return ok && seen == 3u;
}

}  // namespace

std::optional<PurgeItemsLine> decodePurgeItemsLine(std::string_view line) {
    JsonPullReader r(line);
    PurgeItemsLine read;
    unsigned seen = 0;
    const bool ok = pullObject(r, [&](const std::string& key) {
        if (key == "schemaVersion") return pullResult(markSeen(seen, 1u) && pullString(r, read.schemaVersion));
        if (key == "requestID") return pullResult(markSeen(seen, 2u) && pullString(r, read.requestID));
        if (key == "sequence") return pullResult(markSeen(seen, 4u) && pullUInt64(r, read.sequence));
        if (key != "event") return 0;
        // Marked by hand because the event is read in place by a nested pullObject, with bits of
        // its own.
        seen |= 8u;
        unsigned eventSeen = 0;
        const bool eventOk = pullObject(r, [&](const std::string& eventKey) {
            std::string text;
            if (eventKey == "type") {
                eventSeen |= 1u;
                // Another event type gives -1 here, which ends the reading at once and yields
                // nothing for the line.
                return pullResult(pullString(r, text) && text == "items");
            }
            if (eventKey == "payloadKind") {
                eventSeen |= 2u;
                // The payload may come before this member and is then already read as a purge
                // report; another kind found here still rejects the line, so the order doesn't
                // matter.
                return pullResult(pullString(r, text) && text == "purge");
            }
            if (eventKey == "payload") return pullResult(markSeen(eventSeen, 4u) && pullPurgeReport(r, read.report));
            return 0;
        });
        // Type, kind and payload make 7; an event without its "payloadKind" ends at 5 and is
        // refused.
        return pullResult(eventOk && eventSeen == 7u);
    });
    // The envelope needs all four bits: a line without "sequence" stops at 11. finish() is called
    // last, after the outer object has been read, and the half-filled record is dropped on each of
    // these failures.
    if (!ok || seen != 15u || !r.finish()) return std::nullopt;
    return read;
}

platform::Result<NativeSummaryReport> decodeSummaryReport(std::string_view text) {
    return decodeTop(text, [](const Reader& o) {
        return NativeSummaryReport{o.list("summaries", decodeSummary)};
    });
}

platform::Result<NativePurgeReport> decodePurgeReport(std::string_view text) { return decodeTop(text, decodePurge); }

// Shares decodePurge with the text form and starts after the parsing step, so both give the same
// record for the same payload.
platform::Result<NativePurgeReport> decodePurgeReportValue(const Json& value) { return decodeParsed(value, decodePurge); }

platform::Result<NativeInstallerReport> decodeInstallerReport(std::string_view text) {
    return decodeTop(text, [](const Reader& o) {
        // "entries" must be there even when nothing was found, as an empty list; the inaccessible
        // count may be absent and then stays unknown instead of 0.
        return NativeInstallerReport{o.list("entries", decodeInstallerEntry),
                                     o.optionalInt64("inaccessible_item_count")};
    });
}

}  // namespace sorvi::workerclient
