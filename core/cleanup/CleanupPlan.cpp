/*
 * Converts cleanup plans, their items and their records to JSON and back, and ties each plan to a
 * SHA-256 digest of its canonical payload. The payload is the plan without its digest, so the
 * digest can be computed from it and then added. Sealing stores the digest and keeps a copy of the
 * plan; validation accepts a plan that still equals that copy and otherwise encodes and hashes it
 * again. The readers return the first fault they meet and take the digest as it is written, so a
 * plan read from JSON needs validateDigest to tell whether its content matches.
 */
#include "core/cleanup/CleanupPlan.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/cleanup/CleanupPlanBytes.h"
#include "core/scan-model/ScanItemJson.h"
#include "platform/Json.h"
#include "platform/Sha256.h"

namespace sorvi::cleanup {

using nlohmann::json;

namespace {

// Builds the members the digest covers. The digest itself must stay out, as it is computed from
// this content; toJson for a plan adds it afterwards. canonicalPayload can draw on this tree or on
// CleanupPlanBytes::payload, so a member added to one has to be added to the other, and a change
// in either alters the digests of plans already stored.
json payloadJson(const CleanupPlan& plan) {
    json items = json::array();
    // Sized once: regrowing an array of ten thousand objects step by step costs more than
    // building them (each large reallocation makes the allocator sweep its small free chunks).
    items.get_ref<json::array_t&>().reserve(plan.items.size());
    for (const auto& item : plan.items) items.push_back(toJson(item));
    // The order of these assignments does not matter: nlohmann::json keeps an object's members
    // sorted by key.
    json out = json::object();
    out["schemaVersion"] = plan.schemaVersion;
    out["id"] = plan.id.rawValue();
    out["createdAt"] = plan.createdAt.milliseconds;
    out["expiresAt"] = plan.expiresAt.milliseconds;
    out["caller"] = plan.caller;
    out["sessionID"] = plan.sessionID;
    out["scope"] = std::string(scan::rawValue(plan.scope));
    if (plan.pluginID) out["pluginID"] = *plan.pluginID;
    out["destination"] = std::string(scan::rawValue(plan.destination));
    out["allowedRoots"] = plan.allowedRoots;
    out["items"] = std::move(items);
    out["requestedCapacity"] = toJson(plan.requestedCapacity);
    return out;
}

// Reads every element with the given function, or fails at the first bad one without returning a
// partial list. An element's error gets the array's key in front, so a fault at "id" in "items" is
// reported at "items.id"; the element's index is not part of it.
template <typename T>
platform::Result<std::vector<T>> readArray(const json& object, std::string_view key,
                                           platform::Result<T> (*read)(const json&)) {
    auto value = platform::json::readArray(object, key);
    if (!value) return value.error();
    std::vector<T> out;
    out.reserve((*value)->size());
    for (const json& element : **value) {
        auto one = read(element);
        if (!one) {
            platform::Error error = one.error();
            error.path = std::string(key) + (error.path.empty() ? "" : "." + error.path);
            return error;
        }
        out.push_back(std::move(one).value());
    }
    return out;
}

// Gives asString the one-argument form that readArray takes. A plain string element has no member
// name, so the key readArray adds is what locates a bad one.
platform::Result<std::string> readStringElement(const json& value) {
    return platform::json::asString(value, "");
}

}  // namespace

// Rebuilds a scan item from what the plan recorded, without looking at the disk. The logical size
// is stated as exact because the identity holds it as a plain number, and the hard link count
// stays empty because the plan has none. The risk is Review whatever the item, and held items are
// not carried over.
scan::ScanItem PlannedCleanupItem::scanItem() const {
    return scan::ScanItem(scan::ScanItemFields{
        .id = id,
        .path = path,
        .fileIdentity = identity.fileIdentity,
        .hardLinkCount = std::nullopt,
        .logicalBytes = scan::ByteMeasurement::exact(identity.logicalSize),
        .allocatedBytes = allocatedBytes,
        .reclaimableBytes = reclaimableBytes,
        .deletionDisposition = scan::DeletionDisposition::allowed(method, rationale),
        .risk = scan::DeletionRisk::Review,
        .source = source,
        .kind = identity.kind,
    });
}

// Compares the first non-empty piece between dots with "1". So "1", "1.3" and ".1" are supported,
// while "2.1", "10.0" and "01" are not, and neither is a text that is empty or only dots.
bool isSupportedSchemaVersion(std::string_view version) {
    std::size_t start = 0;
    while (start <= version.size()) {
        std::size_t end = version.find('.', start);
        if (end == std::string_view::npos) end = version.size();
        if (end > start) return version.substr(start, end - start) == "1";
        // Skips an empty piece. After the last piece end equals the size, so start becomes size +
        // 1 and the loop ends.
        start = end + 1;
    }
    return false;
}

// Tries the direct byte writer first and builds the JSON tree only when that gives nothing. A
// failure of the tree's writer comes back as an encoding error carrying its description.
platform::Result<std::string, CleanupPlanError> CleanupPlanDigest::canonicalPayload(const CleanupPlan& plan) {
    if (auto bytes = CleanupPlanBytes::payload(plan)) return std::move(bytes).value();
    // No canonical form: the tree's writer names the field at fault.
    auto written = platform::json::writeCanonical(payloadJson(plan));
    if (!written) return CleanupPlanError::encoding(written.error().describe());
    return std::move(written).value();
}

// The plan's current digest has no influence on the result, so this works the same before sealing
// and when checking a stored plan.
platform::Result<std::string, CleanupPlanError> CleanupPlanDigest::compute(const CleanupPlan& plan) {
    auto payload = canonicalPayload(plan);
    if (!payload) return payload.error();
    return platform::sha256Hex(payload.value());
}

namespace {

bool sameTimeBits(PlanTime a, PlanTime b) { return std::memcmp(&a.milliseconds, &b.milliseconds, sizeof(double)) == 0; }

}  // namespace

// False for a plan that was never sealed, such as one just returned by cleanupPlanFromJson.
// Comparing fields with the kept copy spares validateDigest the encoding and hashing of the whole
// plan. A new payload field must take part in the equality, or a change to it would go unnoticed
// here.
bool CleanupPlan::isAsSealed() const {
    // Equality covers every field the payload holds; the times are also compared bit for bit,
    // as 0 and -0 are equal yet written differently.
    return m_sealed && *this == *m_sealed && sameTimeBits(createdAt, m_sealed->createdAt) &&
           sameTimeBits(expiresAt, m_sealed->expiresAt);
}

platform::Result<void, CleanupPlanError> CleanupPlan::seal() {
    // Dropped before anything can fail, so a failed seal leaves no copy of an earlier state
    // behind: isAsSealed is then false and sealedBytes is empty, while digest keeps its former
    // value.
    m_sealed.reset();
    m_sealedPayload.reset();
    std::size_t digestAt = 0;
    auto payload = CleanupPlanBytes::payload(*this, &digestAt);
    if (payload) {
        // The hash has to be taken before the next statement moves the text out of payload.
        digest = platform::sha256Hex(*payload);
        m_sealedPayload = std::make_shared<const std::string>(std::move(payload).value());
        m_sealedDigestAt = digestAt;
    } else {
        // No canonical form: computing the digest names the fault.
        auto computed = CleanupPlanDigest::compute(*this);
        if (!computed) return computed.error();
        digest = std::move(computed).value();
    }
    // Copied last, so that the kept plan already holds the new digest. Later edits to this plan do
    // not reach the copy, which is what makes them detectable.
    m_sealed = std::make_shared<const CleanupPlan>(*this);
    return {};
}

// Reuses the payload kept by seal and puts the digest in at the recorded position, so the items
// are not encoded again. The result is empty when the plan was changed after sealing, or when seal
// had no direct payload to keep; toJson still works in those cases.
std::optional<std::string> CleanupPlan::sealedBytes() const {
    // The pointer test comes first because it is cheap, while isAsSealed may compare every item.
    if (!m_sealedPayload || !isAsSealed()) return std::nullopt;
    return CleanupPlanBytes::planAround(*m_sealedPayload, m_sealedDigestAt, digest);
}

// True for "1.3" and "1.12.4", false for "1", "1.2", "1.x" and "2.5". Pieces after the minor
// version are not looked at, so "1.3.beta" is true as well.
bool CleanupPlan::sealsHeldItems() const {
    if (!isSupportedSchemaVersion(schemaVersion)) return false;
    // The piece after the major "1": a minor version of 3 or more.
    const std::size_t dot = schemaVersion.find('.', schemaVersion.find('1'));
    if (dot == std::string::npos) return false;
    int minor = 0;
    std::size_t at = dot + 1;
    if (at >= schemaVersion.size()) return false;
    for (; at < schemaVersion.size() && schemaVersion[at] != '.'; ++at) {
        const char c = schemaVersion[at];
        if (c < '0' || c > '9') return false;
        // The cap keeps a long run of digits from overflowing int: from 1000 the next step gives
        // at most 10009 and is cut back to 1000, which still passes the test for 3.
        minor = std::min(minor * 10 + (c - '0'), 1000);
    }
    return minor >= 3;
}

// The schema is checked first, so an unsupported version is refused even when the plan is
// unchanged since sealing. Only a plan that differs from its sealed copy, or has none, pays for a
// new digest; a mismatch is reported as tampered, and a plan that cannot be encoded returns the
// encoding error.
platform::Result<void, CleanupPlanError> CleanupPlan::validateDigest() const {
    if (!isSupportedSchemaVersion(schemaVersion)) return CleanupPlanError::unsupportedSchema();
    if (isAsSealed()) return {};
    auto computed = CleanupPlanDigest::compute(*this);
    if (!computed) return computed.error();
    if (computed.value() != digest) return CleanupPlanError::tampered();
    return {};
}

json toJson(const CleanupPlanIdentity& identity) {
    json out = json::object();
    out["fileIdentity"] = scan::toJson(identity.fileIdentity);
    out["kind"] = std::string(scan::rawValue(identity.kind));
    out["logicalSize"] = identity.logicalSize;
    out["modifiedAtNanoseconds"] = identity.modifiedAtNanoseconds;
    // An empty optional is left out rather than written as null. A plan stored without these
    // members therefore gives the same payload after being read, and its digest still matches.
    if (identity.bornAtNanoseconds) out["bornAtNanoseconds"] = *identity.bornAtNanoseconds;
    if (identity.linkTargetDigest) out["linkTargetDigest"] = *identity.linkTargetDigest;
    if (identity.mount) out["mount"] = *identity.mount;
    return out;
}

json toJson(const HeldCleanupItem& item) {
    json out = json::object();
    out["id"] = scan::toJson(item.id);
    out["path"] = item.path;
    out["identity"] = toJson(item.identity);
    return out;
}

json toJson(const PlannedCleanupItem& item) {
    json out = json::object();
    // Left out when empty for the same reason: an item read without this member must not gain one,
    // or the plan's digest would change.
    if (!item.heldItems.empty()) {
        json held = json::array();
        for (const HeldCleanupItem& one : item.heldItems) held.push_back(toJson(one));
        out["heldItems"] = std::move(held);
    }
    out["id"] = scan::toJson(item.id);
    out["path"] = item.path;
    out["identity"] = toJson(item.identity);
    out["allocatedBytes"] = scan::toJson(item.allocatedBytes);
    out["reclaimableBytes"] = scan::toJson(item.reclaimableBytes);
    out["source"] = scan::toJson(item.source);
    out["method"] = std::string(scan::rawValue(item.method));
    out["rationale"] = std::string(scan::rawValue(item.rationale));
    return out;
}

json toJson(const CapacitySummaryCodable& capacity) {
    json out = json::object();
    out["logical"] = scan::toJson(capacity.logical);
    out["allocated"] = scan::toJson(capacity.allocated);
    out["reclaimable"] = scan::toJson(capacity.reclaimable);
    return out;
}

// Writes the digest as it stands and computes nothing, so a plan that was edited has to be sealed
// again first for the two to agree.
json toJson(const CleanupPlan& plan) {
    json out = payloadJson(plan);
    out["digest"] = plan.digest;
    return out;
}

json toJson(const CleanupPlanRecord& record) {
    json out = json::object();
    out["plan"] = toJson(record.plan);
    out["state"] = std::string(scan::rawValue(record.state));
    // An absent receipt or reason gives no member, which the record reader turns back into an
    // empty optional.
    if (record.receipt) out["receipt"] = toJson(*record.receipt);
    if (record.rejectionReason) out["rejectionReason"] = *record.rejectionReason;
    return out;
}

// The first four members are required. The last three may be absent and then stay empty, but an
// error from their readers is still passed on instead of being taken for absence.
platform::Result<CleanupPlanIdentity> cleanupPlanIdentityFromJson(const json& value) {
    CleanupPlanIdentity identity;
    auto fileIdentity = scan::readMember<scan::FileIdentity>(value, "fileIdentity");
    if (!fileIdentity) return fileIdentity.error();
    identity.fileIdentity = fileIdentity.value();
    auto kind = scan::readRawMember<scan::ScanItemKind>(value, "kind");
    if (!kind) return kind.error();
    identity.kind = kind.value();
    auto size = platform::json::readInt64(value, "logicalSize");
    if (!size) return size.error();
    identity.logicalSize = size.value();
    auto modified = platform::json::readInt64(value, "modifiedAtNanoseconds");
    if (!modified) return modified.error();
    identity.modifiedAtNanoseconds = modified.value();
    // Absent from plans stored before they were recorded.
    auto born = platform::json::readOptionalInt64(value, "bornAtNanoseconds");
    if (!born) return born.error();
    identity.bornAtNanoseconds = born.value();
    auto target = platform::json::readOptionalString(value, "linkTargetDigest");
    if (!target) return target.error();
    identity.linkTargetDigest = std::move(target).value();
    // Absent from plans stored before it was recorded.
    auto mount = platform::json::readOptionalUInt64(value, "mount");
    if (!mount) return mount.error();
    identity.mount = mount.value();
    return identity;
}

platform::Result<HeldCleanupItem> heldCleanupItemFromJson(const json& value) {
    HeldCleanupItem item;
    auto id = scan::readMember<scan::ScanItemID>(value, "id");
    if (!id) return id.error();
    item.id = std::move(id).value();
    auto path = platform::json::readString(value, "path");
    if (!path) return path.error();
    item.path = std::move(path).value();
    auto identityJson = platform::json::readMember(value, "identity");
    if (!identityJson) return identityJson.error();
    auto identity = cleanupPlanIdentityFromJson(**identityJson);
    if (!identity) return identity.error();
    item.identity = identity.value();
    return item;
}

platform::Result<PlannedCleanupItem> plannedCleanupItemFromJson(const json& value) {
    PlannedCleanupItem item;
    // A planned item begins with the members a held one has: its id, path and identity.
    auto named = heldCleanupItemFromJson(value);
    if (!named) return named.error();
    // Moved rather than copied, as named is not used again after these three lines.
    item.id = std::move(named.value().id);
    item.path = std::move(named.value().path);
    item.identity = std::move(named.value().identity);
    auto allocated = scan::readMember<scan::ByteMeasurement>(value, "allocatedBytes");
    if (!allocated) return allocated.error();
    item.allocatedBytes = allocated.value();
    auto reclaimable = scan::readMember<scan::ReclaimableBytes>(value, "reclaimableBytes");
    if (!reclaimable) return reclaimable.error();
    item.reclaimableBytes = reclaimable.value();
    auto source = scan::readMember<scan::ScanItemSource>(value, "source");
    if (!source) return source.error();
    item.source = std::move(source).value();
    auto method = scan::readRawMember<scan::DeletionMethod>(value, "method");
    if (!method) return method.error();
    item.method = method.value();
    auto rationale = scan::readRawMember<scan::DeletionRationale>(value, "rationale");
    if (!rationale) return rationale.error();
    item.rationale = rationale.value();
    // Absent from plans stored before the held items were sealed, and when there are none.
    auto held = platform::json::readOptionalArray(value, "heldItems");
    if (!held) return held.error();
    // A null pointer means that the member is absent. The list then stays empty, which toJson
    // again writes as no member.
    if (*held != nullptr) {
        auto items = readArray<HeldCleanupItem>(value, "heldItems", &heldCleanupItemFromJson);
        if (!items) return items.error();
        item.heldItems = std::move(items).value();
    }
    return item;
}

// The reclaimable figure is an AggregateReclaimable here, unlike the ReclaimableBytes of a single
// item, so the two readers cannot share that step.
platform::Result<CapacitySummaryCodable> capacitySummaryCodableFromJson(const json& value) {
    CapacitySummaryCodable capacity;
    auto logical = scan::readMember<scan::ByteMeasurement>(value, "logical");
    if (!logical) return logical.error();
    capacity.logical = logical.value();
    auto allocated = scan::readMember<scan::ByteMeasurement>(value, "allocated");
    if (!allocated) return allocated.error();
    capacity.allocated = allocated.value();
    auto reclaimable = scan::readMember<scan::AggregateReclaimable>(value, "reclaimable");
    if (!reclaimable) return reclaimable.error();
    capacity.reclaimable = reclaimable.value();
    return capacity;
}

// Returns an unsealed plan. Neither the schema version nor the digest is judged here: a plan of
// version "2.0" is read if its members fit, and validateDigest then refuses it.
platform::Result<CleanupPlan> cleanupPlanFromJson(const json& value) {
    CleanupPlan plan;
    auto schema = platform::json::readString(value, "schemaVersion");
    if (!schema) return schema.error();
    plan.schemaVersion = std::move(schema).value();
    auto id = platform::json::readString(value, "id");
    if (!id) return id.error();
    plan.id = CleanupPlanID(std::move(id).value());
    // The times are kept as the doubles that were read, without rounding, because they belong to
    // the payload and a different value would give another digest.
    auto created = platform::json::readDouble(value, "createdAt");
    if (!created) return created.error();
    plan.createdAt = {created.value()};
    auto expires = platform::json::readDouble(value, "expiresAt");
    if (!expires) return expires.error();
    plan.expiresAt = {expires.value()};
    auto caller = platform::json::readString(value, "caller");
    if (!caller) return caller.error();
    plan.caller = std::move(caller).value();
    auto session = platform::json::readString(value, "sessionID");
    if (!session) return session.error();
    plan.sessionID = std::move(session).value();
    auto scope = scan::readRawMember<CleanupPlanScope>(value, "scope");
    if (!scope) return scope.error();
    plan.scope = scope.value();
    auto pluginID = platform::json::readOptionalString(value, "pluginID");
    if (!pluginID) return pluginID.error();
    plan.pluginID = std::move(pluginID).value();
    auto destination = scan::readRawMember<CleanupDestination>(value, "destination");
    if (!destination) return destination.error();
    plan.destination = destination.value();
    auto roots = readArray<std::string>(value, "allowedRoots", &readStringElement);
    if (!roots) return roots.error();
    plan.allowedRoots = std::move(roots).value();
    auto items = readArray<PlannedCleanupItem>(value, "items", &plannedCleanupItemFromJson);
    if (!items) return items.error();
    plan.items = std::move(items).value();
    auto capacityJson = platform::json::readMember(value, "requestedCapacity");
    if (!capacityJson) return capacityJson.error();
    auto capacity = capacitySummaryCodableFromJson(**capacityJson);
    if (!capacity) return capacity.error();
    plan.requestedCapacity = capacity.value();
    // Required, unlike pluginID, but stored without being compared with the content.
    auto digest = platform::json::readString(value, "digest");
    if (!digest) return digest.error();
    plan.digest = std::move(digest).value();
    return plan;
}

// The plan inside is read by cleanupPlanFromJson and so comes back unsealed, whatever state the
// record gives. Plan and state are required; receipt and rejection reason are optional.
platform::Result<CleanupPlanRecord> cleanupPlanRecordFromJson(const json& value) {
    CleanupPlanRecord record;
    auto planJson = platform::json::readMember(value, "plan");
    if (!planJson) return planJson.error();
    auto plan = cleanupPlanFromJson(**planJson);
    if (!plan) return plan.error();
    record.plan = std::move(plan).value();
    auto state = scan::readRawMember<CleanupPlanState>(value, "state");
    if (!state) return state.error();
    record.state = state.value();
    auto receiptJson = platform::json::readOptionalMember(value, "receipt");
    if (!receiptJson) return receiptJson.error();
    if (*receiptJson != nullptr) {
        auto receipt = cleanupPlanExecutionReceiptFromJson(**receiptJson);
        if (!receipt) return receipt.error();
        record.receipt = std::move(receipt).value();
    }
    auto reason = platform::json::readOptionalString(value, "rejectionReason");
    if (!reason) return reason.error();
    record.rejectionReason = std::move(reason).value();
    return record;
}

}  // namespace sorvi::cleanup
