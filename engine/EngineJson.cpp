/*
 * Converts the engine's errors, identifiers, capabilities and results to and from nlohmann JSON.
 * Each toJson overload builds one object, and the engineFromJson specialisation for the same type
 * reads the same keys back, so a key or raw text changed on one side has to change on the other.
 * On the way in, platform::json::read hands a Reader to a lambda, which pulls fields by name and
 * calls fail() on a text that names no enumerator. Helpers in the unnamed namespace hold the
 * shapes shared by several records. No state is kept between calls.
 */
#include "engine/EngineJson.h"

#include "platform/JsonReader.h"

namespace sorvi::engine {

using nlohmann::json;

namespace {

// The test is for presence, not for truth: an optional holding 0 or false is still written, and
// only an empty one leaves the key out. A measured 0 therefore stays distinct from a figure that
// is not known.
template <typename T>
void putOptional(json& object, const char* key, const std::optional<T>& value) {
    if (value) object[key] = *value;
}

json entryJson(const AnalysisResult::Entry& entry) {
    // A default-constructed json is null, so the explicit object matters: an entry with no field
    // set must still come out as {} and keep its place in the array.
    json out = json::object();
    putOptional(out, "name", entry.name);
    putOptional(out, "path", entry.path);
    putOptional(out, "sizeBytes", entry.sizeBytes);
    putOptional(out, "isDirectory", entry.isDirectory);
    return out;
}

// accuracy is written for every capacity, bytes only when there is a figure. An estimate of 4096
// gives accuracy "estimated" with bytes 4096, while an unavailable capacity gives accuracy
// "unavailable" and no bytes key.
json capacityJson(const ScanItemResult::Capacity& capacity) {
    json out = json::object();
    out["accuracy"] = std::string(rawValue(capacity.accuracy));
    putOptional(out, "bytes", capacity.bytes);
    return out;
}

// The values fill the aggregate by position, so their order must follow the fields of Entry.
// identity, the field after isDirectory, has no key in this form and keeps its default.
AnalysisResult::Entry readEntry(const platform::json::Reader& r) {
    return {r.optionalString("name"), r.optionalString("path"), r.optionalInt64("sizeBytes"),
            r.optionalBool("isDirectory")};
}

// Inverse of capacityJson. accuracy is read and checked before the braces because its text must
// first be turned into an enumerator; bytes may be absent.
ScanItemResult::Capacity readCapacity(const platform::json::Reader& r) {
    const std::string text = r.string("accuracy");
    const auto accuracy = accuracyFromRawValue(text);
    // fail() has to leave the function here, since the return below dereferences accuracy without
    // another test.
    if (!accuracy) r.fail("accuracy", "Cannot initialize Accuracy from invalid String value " + text);
    return {r.optionalInt64("bytes"), *accuracy};
}

}  // namespace

json toJson(const SorviError& error) {
    // nlohmann takes a braced list for an object only when every element is a two-element list
    // starting with a string. An element of another shape would turn the whole record into an
    // array.
    json out = {{"code", std::string(rawValue(error.code()))}, {"message", error.message()},
                {"retryable", error.retryable()}};
    putOptional(out, "itemID", error.itemID());
    return out;
}

json toJson(const JobID& id) { return {{"rawValue", id.uppercaseText()}}; }
json toJson(const RequestID& id) { return {{"rawValue", id.rawValue()}}; }

json toJson(const SorviCapabilities& capabilities) {
    // Enumerators need converting to raw text one by one, while the other lists go in as they are.
    // Starting from json::array() keeps an empty list as [] rather than null, which the read would
    // treat as a missing key.
    json backends = json::array();
    for (const auto backend : capabilities.scannerBackends()) backends.push_back(std::string(rawValue(backend)));
    return {{"schemaVersions", capabilities.schemaVersions()},
            {"commands", capabilities.commands()},
            {"scannerBackends", backends},
            {"maxConcurrentJobs", capabilities.maxConcurrentJobs()},
            {"destructiveCommandsEnabled", capabilities.destructiveCommandsEnabled()}};
}

json toJson(const SorviVersionInfo& version) {
    json out = {{"version", version.version}};
    putOptional(out, "build", version.build);
    return out;
}

json toJson(const EngineWarning& warning) { return {{"code", warning.code}, {"message", warning.message}}; }

json toJson(const AuthorizationRequirement& requirement) {
    json out = {{"code", requirement.code}, {"message", requirement.message}};
    putOptional(out, "recoverySuggestion", requirement.recoverySuggestion);
    return out;
}

json toJson(const EngineCompletion& completion) { return {{"isPartial", completion.isPartial}}; }

json toJson(const SystemStatusResult& result) {
    json out = json::object();
    putOptional(out, "host", result.host);
    putOptional(out, "platform", result.platform);
    putOptional(out, "healthScore", result.healthScore);
    putOptional(out, "uptimeSeconds", result.uptimeSeconds);
    putOptional(out, "cpuUsagePercent", result.cpuUsagePercent);
    // The nested object is written whenever memory is set, even if none of its figures is. An
    // empty object reads back as a Memory without figures, a left-out key as no Memory at all.
    if (result.memory) {
        json memory = json::object();
        putOptional(memory, "totalBytes", result.memory->totalBytes);
        putOptional(memory, "usedBytes", result.memory->usedBytes);
        putOptional(memory, "usedPercent", result.memory->usedPercent);
        out["memory"] = memory;
    }
    // disks is a plain list, not an optional, so the key is written even for a system with no
    // disks; the read asks for it as a required array.
    json disks = json::array();
    for (const auto& disk : result.disks) {
        json d = json::object();
        putOptional(d, "name", disk.name);
        putOptional(d, "mountPath", disk.mountPath);
        putOptional(d, "totalBytes", disk.totalBytes);
        putOptional(d, "usedBytes", disk.usedBytes);
        putOptional(d, "availableBytes", disk.availableBytes);
        putOptional(d, "usedPercent", disk.usedPercent);
        putOptional(d, "fileSystem", disk.fileSystem);
        putOptional(d, "isExternal", disk.isExternal);
        disks.push_back(d);
    }
    out["disks"] = disks;
    return out;
}

json toJson(const AnalysisResult& result) {
    json out = json::object();
    putOptional(out, "rootPath", result.rootPath);
    // entries and largeFiles are converted independently and keep their order. An item present in
    // both lists is written twice, and both keys appear even when the lists are empty.
    json entries = json::array();
    for (const auto& entry : result.entries) entries.push_back(entryJson(entry));
    json largeFiles = json::array();
    for (const auto& entry : result.largeFiles) largeFiles.push_back(entryJson(entry));
    out["entries"] = entries;
    out["largeFiles"] = largeFiles;
    putOptional(out, "totalSizeBytes", result.totalSizeBytes);
    putOptional(out, "totalFiles", result.totalFiles);
    return out;
}

json toJson(const CategorySummaryResult& result) {
    // kind is already text in this record, so it goes in without a rawValue() call, unlike the
    // kind of a ScanItemResult.
    json out = {{"kind", result.kind}, {"itemCount", result.itemCount}, {"discoveredCount", result.discoveredCount}};
    putOptional(out, "allocatedBytes", result.allocatedBytes);
    putOptional(out, "logicalBytes", result.logicalBytes);
    return out;
}

// kind and risk use the raw texts of the scan namespace, which scan::fromRawValue turns back on
// reading. All three capacities are written even without a figure, because the read requires each
// of them as a child object.
json toJson(const ScanItemResult& result) {
    return {{"id", result.id},
            {"path", result.path},
            {"kind", std::string(scan::rawValue(result.kind))},
            {"source", result.source},
            {"risk", std::string(scan::rawValue(result.risk))},
            {"logical", capacityJson(result.logical)},
            {"allocated", capacityJson(result.allocated)},
            {"reclaimable", capacityJson(result.reclaimable)}};
}

// The header only declares the primary template, so a type can be read only if its specialisation
// is defined. Calling engineFromJson for another type compiles but fails at link time.
template <>
platform::Result<SorviError> engineFromJson<SorviError>(const json& value) {
    return platform::json::read<SorviError>(value, [](const platform::json::Reader& r) {
        const std::string text = r.string("code");
        const auto code = errorCodeFromRawValue(text);
        if (!code) r.fail("code", "Cannot initialize SorviErrorCode from invalid String value " + text);
        // C++ leaves the evaluation order of constructor arguments open, so when both message and
        // retryable are bad, either may be the one reported. code is settled earlier and is
        // reported ahead of them.
        return SorviError(*code, r.string("message"), r.boolean("retryable"), r.optionalString("itemID"));
    });
}

template <>
platform::Result<JobID> engineFromJson<JobID>(const json& value) {
    return platform::json::read<JobID>(value, [](const platform::json::Reader& r) {
        const std::string text = r.string("rawValue");
        const auto id = JobID::fromText(text);
        // A string of the right JSON type is not enough: fromText decides whether it is an
        // identifier, and an empty answer must end the read before the dereference.
        if (!id) r.fail("rawValue", "Attempted to decode UUID from invalid UUID string.");
        return *id;
    });
}

template <>
platform::Result<RequestID> engineFromJson<RequestID>(const json& value) {
    // There is no check of the text as there is for JobID; the string goes to the constructor as
    // read.
    return platform::json::read<RequestID>(value, [](const platform::json::Reader& r) { return RequestID(r.string("rawValue")); });
}

template <>
platform::Result<SorviCapabilities> engineFromJson<SorviCapabilities>(const json& value) {
    return platform::json::read<SorviCapabilities>(value, [](const platform::json::Reader& r) {
        std::vector<ScannerBackend> backends;
        for (const auto& text : r.strings("scannerBackends")) {
            const auto backend = scannerBackendFromRawValue(text);
            // One unknown name fails the whole record instead of being skipped: a list with two
            // known backends and one unknown gives an error, not a list of two.
            if (!backend) r.fail("scannerBackends", "Cannot initialize ScannerBackend from invalid String value " + text);
            backends.push_back(*backend);
        }
        return SorviCapabilities::fromStored(r.strings("schemaVersions"), r.strings("commands"), std::move(backends),
                                             r.int64("maxConcurrentJobs"), r.boolean("destructiveCommandsEnabled"));
    });
}

template <>
platform::Result<SorviVersionInfo> engineFromJson<SorviVersionInfo>(const json& value) {
    return platform::json::read<SorviVersionInfo>(value, [](const platform::json::Reader& r) {
        // Braced initialisers are evaluated left to right, so a bad version is reported before a
        // bad build.
        return SorviVersionInfo{r.string("version"), r.optionalString("build")};
    });
}

template <>
platform::Result<EngineWarning> engineFromJson<EngineWarning>(const json& value) {
    return platform::json::read<EngineWarning>(value, [](const platform::json::Reader& r) {
        return EngineWarning{r.string("code"), r.string("message")};
    });
}

template <>
platform::Result<AuthorizationRequirement> engineFromJson<AuthorizationRequirement>(const json& value) {
    return platform::json::read<AuthorizationRequirement>(value, [](const platform::json::Reader& r) {
        return AuthorizationRequirement{r.string("code"), r.string("message"), r.optionalString("recoverySuggestion")};
    });
}

template <>
platform::Result<EngineCompletion> engineFromJson<EngineCompletion>(const json& value) {
    return platform::json::read<EngineCompletion>(value,
                                            [](const platform::json::Reader& r) { return EngineCompletion{r.boolean("isPartial")}; });
}

template <>
platform::Result<SystemStatusResult> engineFromJson<SystemStatusResult>(const json& value) {
    return platform::json::read<SystemStatusResult>(value, [](const platform::json::Reader& r) {
        SystemStatusResult result;
        result.host = r.optionalString("host");
        result.platform = r.optionalString("platform");
        result.healthScore = r.optionalInt64("healthScore");
        result.uptimeSeconds = r.optionalInt64("uptimeSeconds");
        result.cpuUsagePercent = r.optionalDouble("cpuUsagePercent");
        // Missing and null both leave result.memory empty. Once the object is present, its three
        // figures are still optional one by one.
        if (auto memory = r.optionalChild("memory")) {
            result.memory = SystemStatusResult::Memory{memory->optionalInt64("totalBytes"),
                                                       memory->optionalInt64("usedBytes"),
                                                       memory->optionalDouble("usedPercent")};
        }
        for (const auto& d : r.children("disks")) {
            // Filled by position: totalBytes, usedBytes and availableBytes share a type, so
            // swapping two of them would compile and silently mix up the figures. Keep this order
            // in step with the fields of Disk.
            result.disks.push_back({d.optionalString("name"), d.optionalString("mountPath"), d.optionalInt64("totalBytes"),
                                    d.optionalInt64("usedBytes"), d.optionalInt64("availableBytes"),
                                    d.optionalDouble("usedPercent"), d.optionalString("fileSystem"),
                                    d.optionalBool("isExternal")});
        }
        return result;
    });
}

template <>
platform::Result<AnalysisResult> engineFromJson<AnalysisResult>(const json& value) {
    return platform::json::read<AnalysisResult>(value, [](const platform::json::Reader& r) {
        AnalysisResult result;
        result.rootPath = r.optionalString("rootPath");
        // Both arrays are required but may be empty. A fault in a single entry discards the result
        // built so far, because the lambda never reaches its return.
        for (const auto& entry : r.children("entries")) result.entries.push_back(readEntry(entry));
        for (const auto& entry : r.children("largeFiles")) result.largeFiles.push_back(readEntry(entry));
        result.totalSizeBytes = r.optionalInt64("totalSizeBytes");
        result.totalFiles = r.optionalInt64("totalFiles");
        return result;
    });
}

template <>
platform::Result<CategorySummaryResult> engineFromJson<CategorySummaryResult>(const json& value) {
    return platform::json::read<CategorySummaryResult>(value, [](const platform::json::Reader& r) {
        // itemCount and discoveredCount are required neighbours of the same type, as are the two
        // optional byte figures after them, so only their position keeps them apart.
        return CategorySummaryResult{r.string("kind"), r.int64("itemCount"), r.int64("discoveredCount"),
                                     r.optionalInt64("allocatedBytes"), r.optionalInt64("logicalBytes")};
    });
}

template <>
platform::Result<ScanItemResult> engineFromJson<ScanItemResult>(const json& value) {
    return platform::json::read<ScanItemResult>(value, [](const platform::json::Reader& r) {
        // kind and risk are resolved ahead of the aggregate because each needs a test between
        // reading its text and using the value. An unknown kind is therefore reported before any
        // fault in risk, id or path.
        const std::string kindText = r.string("kind");
        const auto kind = scan::fromRawValue<scan::ScanItemKind>(kindText);
        if (!kind) r.fail("kind", "Cannot initialize ScanItemKind from invalid String value " + kindText);
        const std::string riskText = r.string("risk");
        const auto risk = scan::fromRawValue<scan::DeletionRisk>(riskText);
        if (!risk) r.fail("risk", "Cannot initialize DeletionRisk from invalid String value " + riskText);
        return ScanItemResult{r.string("id"),
                              r.string("path"),
                              *kind,
                              r.string("source"),
                              *risk,
                              readCapacity(r.child("logical")),
                              readCapacity(r.child("allocated")),
                              readCapacity(r.child("reclaimable"))};
    });
}

}  // namespace sorvi::engine
