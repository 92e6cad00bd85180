/*
 * Writes cleanup plans, receipts and records as canonical JSON text by appending the members in a
 * fixed order, so the order of the statements is the key order the digest depends on. The write
 * functions share one writer over one string; a bad text or number only sets a flag, and the
 * public functions look at it after the last write and then return nothing. A plan can be written
 * without its digest while noting where that member belongs, and the digest is later spliced in at
 * that offset. A record is an opening, the plan's bytes and a tail, which lets the plan's bytes be
 * cut out again without parsing.
 */
#include "core/cleanup/CleanupPlanBytes.h"

#include <charconv>
#include <cmath>
#include <cstdint>

#include <nlohmann/json.hpp>

#include "core/cleanup/CleanupPlan.h"
#include "platform/Paths.h"

namespace sorvi::cleanup {

namespace {

// Appends canonical JSON to one string. Keys are written by the callers as literal text, in
// byte order; every other text goes through `text`, which refuses invalid UTF-8 the way the
// canonical writer does (the whole result is then dropped).
class PlanBytesWriter {
public:
    // Keeps a reference, so the string must outlive the writer.
    explicit PlanBytesWriter(std::string& out) : m_out(out) {}

    // Once false it stays false. Writing goes on after a failure, so the string may then hold a
    // key without its value and must be dropped.
    [[nodiscard]] bool ok() const noexcept { return m_ok; }
    // Counts from the start of the string, not from where this writer began. It is an offset into
    // the payload because that string starts out empty.
    [[nodiscard]] std::size_t size() const noexcept { return m_out.size(); }

    // Nothing is escaped or checked here: pass only literal JSON, case names and raw values, never
    // text that comes from data.
    void raw(std::string_view bytes) { m_out.append(bytes); }
    void raw(char c) { m_out.push_back(c); }

    void text(std::string_view value) {
        if (!platform::isValidUtf8(value)) {
            m_ok = false;
            return;
        }
        m_out.push_back('"');
        // Only '"', '\\' and the control characters are escaped; every other byte, those of
        // multi-byte UTF-8 sequences included, is written as it is.
        std::size_t start = 0;
        // Copies whole runs between escaped characters. For a"b the quote at index 1 flushes a,
        // start becomes 2, the escape is written, and b follows after the loop.
        for (std::size_t i = 0; i < value.size(); ++i) {
            // The cast matters where char is signed: bytes from 0x80 up would be negative, fall
            // below 0x20 and be taken for control characters.
            const auto c = static_cast<unsigned char>(value[i]);
            if (c >= 0x20 && c != '"' && c != '\\') continue;
            m_out.append(value.substr(start, i - start));
            start = i + 1;
            escape(c);
        }
        // Writes the run after the last escape, which is the whole value when nothing was escaped
        // and nothing when the value is empty or ends in an escaped character.
        m_out.append(value.substr(start));
        m_out.push_back('"');
    }

    template <typename Integer>
    void integer(Integer value) {
        // The longest 64-bit value, -9223372036854775808, takes 20 characters, so the conversion
        // cannot run out of room and its error code is not looked at.
        char buffer[24];
        const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
        m_out.append(buffer, written.ptr);
    }

    // Finite numbers only, in the shortest form that reads back as the same double (the
    // canonical writer's form: "1765650000123.0", "1e-07", "-0.0").
    void number(double value) {
        // JSON has no infinity or NaN, and the library would write null for them without an error,
        // so they must be caught before the dump.
        if (!std::isfinite(value)) {
            m_ok = false;
            return;
        }
        m_out.append(nlohmann::json(value).dump());
    }

private:
    void escape(unsigned char c) {
        switch (c) {
            case '"': m_out.append("\\\""); return;
            case '\\': m_out.append("\\\\"); return;
            case '\b': m_out.append("\\b"); return;
            case '\t': m_out.append("\\t"); return;
            case '\n': m_out.append("\\n"); return;
            case '\f': m_out.append("\\f"); return;
            case '\r': m_out.append("\\r"); return;
            default: {
                static constexpr char kHex[] = "0123456789abcdef";
                const char escaped[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0x0F]};
                // The array has no terminating zero, so its length has to be passed.
                m_out.append(escaped, sizeof escaped);
            }
        }
    }

    std::string& m_out;
    bool m_ok = true;
};

// {"<case>":{"_0":n}} or {"<case>":{}}: the form of an enumeration whose case may carry one
// unlabelled figure.
void writeCase(PlanBytesWriter& w, std::string_view name, std::optional<std::int64_t> figure) {
    w.raw("{\"");
    w.raw(name);
    // Tests whether there is a figure, not its value: a figure of 0 is written as {"_0":0}, which
    // differs from the empty object of a case without one.
    if (figure) {
        w.raw("\":{\"_0\":");
        w.integer(*figure);
        w.raw("}}");
    } else {
        w.raw("\":{}}");
    }
}

void writeMeasurement(PlanBytesWriter& w, const scan::ByteMeasurement& measurement) {
    writeCase(w, scan::caseName(measurement.kind()), measurement.value());
}

void writeAggregate(PlanBytesWriter& w, const scan::AggregateReclaimable& reclaimable) {
    writeCase(w, scan::caseName(reclaimable.kind()), reclaimable.bytes());
}

// Without a shared reason this is the plain case form. With one, an expected link count of 3 and a
// value of 4096 give {"<case>":{"reason":{"<reason
// case>":{"expectedLinkCount":3}},"upperBound":4096}}.
void writeReclaimable(PlanBytesWriter& w, const scan::ReclaimableBytes& reclaimable) {
    const auto reason = reclaimable.sharedReason();
    if (!reason) {
        writeCase(w, scan::caseName(reclaimable.kind()), reclaimable.value());
        return;
    }
    w.raw("{\"");
    w.raw(scan::caseName(reclaimable.kind()));
    w.raw("\":{\"reason\":{\"");
    w.raw(scan::caseName(reason->kind()));
    if (const auto links = reason->expectedLinkCount()) {
        w.raw("\":{\"expectedLinkCount\":");
        w.integer(*links);
        w.raw("}},\"upperBound\":");
    } else {
        w.raw("\":{}},\"upperBound\":");
    }
    // The upper bound is written even when there is no value, as 0, so the output does not tell
    // the two apart.
    w.integer(reclaimable.value().value_or(0));
    w.raw("}}");
}

void writeIdentity(PlanBytesWriter& w, const CleanupPlanIdentity& identity) {
    w.raw('{');
    // This optional member sorts first, so it brings its comma after it. The later optional ones
    // put theirs in front, since fileIdentity always precedes them.
    if (identity.bornAtNanoseconds) {
        w.raw("\"bornAtNanoseconds\":");
        w.integer(*identity.bornAtNanoseconds);
        w.raw(',');
    }
    w.raw("\"fileIdentity\":{\"device\":");
    w.integer(identity.fileIdentity.device);
    w.raw(",\"inode\":");
    w.integer(identity.fileIdentity.inode);
    w.raw("},\"kind\":\"");
    w.raw(scan::rawValue(identity.kind));
    w.raw('"');
    if (identity.linkTargetDigest) {
        w.raw(",\"linkTargetDigest\":");
        w.text(*identity.linkTargetDigest);
    }
    w.raw(",\"logicalSize\":");
    w.integer(identity.logicalSize);
    w.raw(",\"modifiedAtNanoseconds\":");
    w.integer(identity.modifiedAtNanoseconds);
    if (identity.mount) {
        w.raw(",\"mount\":");
        w.integer(*identity.mount);
    }
    w.raw('}');
}

// A new member must go in at its place in byte order, and any change to what is written here
// changes the digest of every plan with items.
void writeItem(PlanBytesWriter& w, const PlannedCleanupItem& item) {
    w.raw("{\"allocatedBytes\":");
    writeMeasurement(w, item.allocatedBytes);
    // Only when there are some, as a plan without them has always been written.
    if (!item.heldItems.empty()) {
        w.raw(",\"heldItems\":[");
        for (std::size_t i = 0; i < item.heldItems.size(); ++i) {
            const HeldCleanupItem& held = item.heldItems[i];
            w.raw(i == 0 ? "{\"id\":" : ",{\"id\":");
            w.text(held.id.rawValue());
            w.raw(",\"identity\":");
            writeIdentity(w, held.identity);
            w.raw(",\"path\":");
            w.text(held.path);
            w.raw('}');
        }
        w.raw(']');
    }
    w.raw(",\"id\":");
    w.text(item.id.rawValue());
    w.raw(",\"identity\":");
    writeIdentity(w, item.identity);
    w.raw(",\"method\":\"");
    w.raw(scan::rawValue(item.method));
    w.raw("\",\"path\":");
    w.text(item.path);
    w.raw(",\"rationale\":\"");
    w.raw(scan::rawValue(item.rationale));
    w.raw("\",\"reclaimableBytes\":");
    writeReclaimable(w, item.reclaimableBytes);
    w.raw(",\"source\":{\"feature\":\"");
    w.raw(scan::rawValue(item.source.feature));
    w.raw("\",\"stableID\":");
    w.text(item.source.stableID);
    w.raw("}}");
}

// The plan object; the digest member only when `digest` is given. `digestAt`, when given,
// receives the offset in the output where the digest member is (or would be) written.
void writePlan(PlanBytesWriter& w, const CleanupPlan& plan, const std::string* digest,
               std::size_t* digestAt = nullptr) {
    w.raw("{\"allowedRoots\":[");
    for (std::size_t i = 0; i < plan.allowedRoots.size(); ++i) {
        if (i != 0) w.raw(',');
        w.text(plan.allowedRoots[i]);
    }
    w.raw("],\"caller\":");
    w.text(plan.caller);
    w.raw(",\"createdAt\":");
    w.number(plan.createdAt.milliseconds);
    w.raw(",\"destination\":\"");
    w.raw(scan::rawValue(plan.destination));
    w.raw('"');
    // Taken just before the comma that starts the next member. The digest member brings its own
    // leading comma, so inserting it here gives the same bytes as writing it in place.
    if (digestAt != nullptr) *digestAt = w.size();
    if (digest != nullptr) {
        w.raw(",\"digest\":");
        w.text(*digest);
    }
    w.raw(",\"expiresAt\":");
    w.number(plan.expiresAt.milliseconds);
    w.raw(",\"id\":");
    w.text(plan.id.rawValue());
    w.raw(",\"items\":[");
    for (std::size_t i = 0; i < plan.items.size(); ++i) {
        if (i != 0) w.raw(',');
        writeItem(w, plan.items[i]);
    }
    w.raw(']');
    // An absent plugin is left out altogether, while a present but empty one is written as "", so
    // the two get different payloads.
    if (plan.pluginID) {
        w.raw(",\"pluginID\":");
        w.text(*plan.pluginID);
    }
    w.raw(",\"requestedCapacity\":{\"allocated\":");
    writeMeasurement(w, plan.requestedCapacity.allocated);
    w.raw(",\"logical\":");
    writeMeasurement(w, plan.requestedCapacity.logical);
    w.raw(",\"reclaimable\":");
    writeAggregate(w, plan.requestedCapacity.reclaimable);
    w.raw("},\"schemaVersion\":");
    w.text(plan.schemaVersion);
    w.raw(",\"scope\":\"");
    w.raw(scan::rawValue(plan.scope));
    w.raw("\",\"sessionID\":");
    w.text(plan.sessionID);
    w.raw('}');
}

// Unlike the optional reason of an item, both lists are written even when empty, as [].
void writeReceipt(PlanBytesWriter& w, const CleanupPlanExecutionReceipt& receipt) {
    w.raw("{\"destination\":\"");
    w.raw(scan::rawValue(receipt.destination));
    w.raw("\",\"finishedAt\":");
    w.number(receipt.finishedAt.milliseconds);
    w.raw(receipt.isReplay ? ",\"isReplay\":true" : ",\"isReplay\":false");
    w.raw(",\"itemReceipts\":[");
    for (std::size_t i = 0; i < receipt.itemReceipts.size(); ++i) {
        const CleanupPlanItemReceipt& item = receipt.itemReceipts[i];
        w.raw(i == 0 ? "{\"itemID\":" : ",{\"itemID\":");
        w.text(item.itemID.rawValue());
        if (item.reason) {
            w.raw(",\"reason\":");
            w.text(*item.reason);
        }
        w.raw(",\"result\":\"");
        w.raw(scan::rawValue(item.result));
        w.raw("\"}");
    }
    w.raw("],\"planID\":");
    w.text(receipt.planID.rawValue());
    w.raw(",\"requestedEstimate\":");
    writeAggregate(w, receipt.requestedEstimate);
    w.raw(",\"startedAt\":");
    w.number(receipt.startedAt.milliseconds);
    w.raw(",\"successfulEstimate\":");
    writeAggregate(w, receipt.successfulEstimate);
    w.raw(",\"volumeDeltas\":[");
    for (std::size_t i = 0; i < receipt.volumeDeltas.size(); ++i) {
        const scan::VolumeCapacityDelta& delta = receipt.volumeDeltas[i];
        w.raw(i == 0 ? "{\"availableAfter\":" : ",{\"availableAfter\":");
        w.integer(delta.availableAfter);
        w.raw(",\"availableBefore\":");
        w.integer(delta.availableBefore);
        w.raw(",\"volumeIdentity\":");
        w.text(delta.volumeIdentity);
        w.raw('}');
    }
    w.raw("]}");
}

// About what one item takes, so a large plan is written into one allocation.
constexpr std::size_t kItemBytesEstimate = 512;

constexpr std::string_view kPlanRecordOpening = CleanupPlanBytes::recordOpening;

// Lends the receipt by pointer for the duration of the call, with null standing for no receipt.
std::optional<std::string> planRecordTail(const CleanupPlanRecord& record) {
    return CleanupPlanBytes::recordTail(record.state, record.receipt ? &*record.receipt : nullptr,
                                        record.rejectionReason);
}

}  // namespace

// The plan's digest field is not read, so the payload is the same whatever it holds.
std::optional<std::string> CleanupPlanBytes::payload(const CleanupPlan& plan, std::size_t* digestAt) {
    std::string out;
    // Only a starting size: 10 items reserve 1024 + 5120 = 6144 bytes, and longer paths or held
    // items just make the string grow.
    out.reserve(1024 + plan.items.size() * kItemBytesEstimate);
    PlanBytesWriter w(out);
    writePlan(w, plan, nullptr, digestAt);
    if (!w.ok()) return std::nullopt;
    return out;
}

// The offset must be the one payload reported for these very bytes, as only its range is checked.
// With 900 bytes and an offset of 300, the result is the first 300 bytes, the digest member, then
// the other 600.
std::optional<std::string> CleanupPlanBytes::planAround(std::string_view payload, std::size_t digestAt,
                                                        std::string_view digest) {
    if (digestAt > payload.size()) return std::nullopt;
    std::string member;
    PlanBytesWriter w(member);
    w.raw(",\"digest\":");
    w.text(digest);
    if (!w.ok()) return std::nullopt;
    std::string out;
    out.reserve(payload.size() + member.size());
    out.append(payload.substr(0, digestAt));
    out.append(member);
    out.append(payload.substr(digestAt));
    return out;
}

// Writes the digest as it stands in the plan, without computing or comparing it.
std::optional<std::string> CleanupPlanBytes::plan(const CleanupPlan& plan) {
    std::string out;
    out.reserve(1024 + plan.items.size() * kItemBytesEstimate);
    PlanBytesWriter w(out);
    writePlan(w, plan, &plan.digest);
    if (!w.ok()) return std::nullopt;
    return out;
}

std::optional<std::string> CleanupPlanBytes::record(const CleanupPlanRecord& record) {
    auto planBytes = plan(record.plan);
    if (!planBytes) return std::nullopt;
    // The class name is needed because the parameter called record hides the function of that
    // name.
    return CleanupPlanBytes::record(record, *planBytes);
}

// Starts with a comma and ends with the brace that closes the record, so it is valid JSON only
// behind the opening and a plan. The state is always written, which keeps the tail from being
// empty.
std::optional<std::string> CleanupPlanBytes::recordTail(CleanupPlanState state, const CleanupPlanExecutionReceipt* receipt,
                                                        const std::optional<std::string>& rejectionReason) {
    std::string out;
    out.reserve(receipt != nullptr ? 512 + receipt->itemReceipts.size() * 96 : 64);
    PlanBytesWriter w(out);
    if (receipt != nullptr) {
        w.raw(",\"receipt\":");
        writeReceipt(w, *receipt);
    }
    if (rejectionReason) {
        w.raw(",\"rejectionReason\":");
        w.text(*rejectionReason);
    }
    w.raw(",\"state\":\"");
    w.raw(scan::rawValue(state));
    w.raw("\"}");
    if (!w.ok()) return std::nullopt;
    return out;
}

// The given bytes are used as they are and not compared with the record's plan, so the caller must
// pass the bytes of that same plan.
std::optional<std::string> CleanupPlanBytes::record(const CleanupPlanRecord& record, std::string_view planBytes) {
    // What follows the plan first, so the whole record is written into one allocation of its
    // exact size: a plan of 10,000 items is megabytes, and growing its copy costs another.
    auto tail = planRecordTail(record);
    if (!tail) return std::nullopt;
    std::string out;
    out.reserve(kPlanRecordOpening.size() + planBytes.size() + tail->size());
    out.append(kPlanRecordOpening);
    out.append(planBytes);
    out.append(*tail);
    return out;
}

// Writes the record's tail afresh and expects the bytes to end with exactly that, so a different
// state, receipt or rejection reason gives nothing. What lies between is not checked. The result
// points into recordBytes and is valid only as long as they are.
std::optional<std::string_view> CleanupPlanBytes::planWithin(const CleanupPlanRecord& record,
                                                             std::string_view recordBytes) {
    const auto tail = planRecordTail(record);
    // The size test comes first so that opening and tail cannot overlap in short input, and the
    // unsigned subtraction below cannot wrap around.
    if (!tail || recordBytes.size() < kPlanRecordOpening.size() + tail->size() ||
        !recordBytes.starts_with(kPlanRecordOpening) || !recordBytes.ends_with(*tail)) {
        return std::nullopt;
    }
    return recordBytes.substr(kPlanRecordOpening.size(), recordBytes.size() - kPlanRecordOpening.size() - tail->size());
}

}  // namespace sorvi::cleanup
