/*
 * Reads and writes the agent tools manifest as JSON and decides which of two manifests is newer.
 * Text passes through the strict parser and then a field-by-field reader that stops at the first
 * error; writing takes the reverse path through the canonical writer. Field names appear in both
 * the reader and the writer, so a change to one must be matched in the other. Ordering uses a text
 * comparison that treats digit runs as numbers.
 */
#include "core/updates/AgentToolsManifest.h"

#include "core/updates/AgentToolsManifestJson.h"
#include "platform/Json.h"

namespace sorvi::updates {
namespace json = platform::json;

// Returns -1, 0 or 1. Digit runs compare by value and other characters byte by byte, so "1.10"
// against "1.9" matches "1." and then gives 1, because 10 has more digits than 9.
int compareNumericText(std::string_view a, std::string_view b) {
    size_t i = 0;
    size_t j = 0;
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            size_t iEnd = i;
            size_t jEnd = j;
            while (iEnd < a.size() && isDigit(a[iEnd])) ++iEnd;
            while (jEnd < b.size() && isDigit(b[jEnd])) ++jEnd;
            // Compare by value: strip leading zeros, then longer is larger, then text.
            size_t iStart = i;
            // Stopping one short of the end keeps the last digit, so "000" is compared as "0" and
            // not as an empty run.
            size_t jStart = j;
            while (iStart + 1 < iEnd && a[iStart] == '0') ++iStart;
            while (jStart + 1 < jEnd && b[jStart] == '0') ++jStart;
            const size_t iLength = iEnd - iStart;
            const size_t jLength = jEnd - jStart;
            if (iLength != jLength) return iLength < jLength ? -1 : 1;
            // With equal lengths and no leading zeros, text order is number order. Nothing is
            // converted to an integer, so a long run cannot overflow.
            const int byText = a.substr(iStart, iLength).compare(b.substr(jStart, jLength));
            if (byText != 0) return byText < 0 ? -1 : 1;
            // Equal values may differ in length, so each index jumps to its own run's end: "1.02"
            // and "1.2" compare as 0.
            i = iEnd;
            j = jEnd;
            continue;
        }
        // Unsigned bytes keep the order the same on platforms where char is signed.
        const auto ca = static_cast<unsigned char>(a[i]);
        const auto cb = static_cast<unsigned char>(b[j]);
        if (ca != cb) return ca < cb ? -1 : 1;
        ++i;
        ++j;
    }
    if (i == a.size() && j == b.size()) return 0;
    // One text ran out first and counts as smaller: "1.2" comes before "1.2.1".
    return i == a.size() ? -1 : 1;
}

// The build decides only when the versions compare equal. Two equal manifests are not newer than
// each other.
bool AgentToolsManifest::isNewer(const AgentToolsManifest& other) const {
    const int byVersion = compareNumericText(productVersion, other.productVersion);
    if (byVersion != 0) return byVersion > 0;
    return compareNumericText(build, other.build) > 0;
}

// Fields are read into locals and copied over once all have succeeded. The schema number is stored
// but not checked against a supported value here.
platform::Result<AgentToolsManifest> manifestFromJson(const json::Json& object) {
    if (!object.is_object()) return platform::Error::make("read JSON", "the manifest is not an object");
    AgentToolsManifest manifest;
    auto schema = json::readInt64(object, "schemaVersion");
    if (!schema) return schema.error();
    auto productVersion = json::readString(object, "productVersion");
    if (!productVersion) return productVersion.error();
    auto build = json::readString(object, "build");
    if (!build) return build.error();
    auto wire = json::readInt64(object, "wireMajor");
    if (!wire) return wire.error();
    auto worker = json::readInt64(object, "workerProtocolMajor");
    if (!worker) return worker.error();
    auto team = json::readString(object, "teamIdentifier");
    if (!team) return team.error();
    // The two digests may be absent, yet reading them can still fail and reject the manifest.
    auto executableDigest = json::readOptionalString(object, "executableSHA256");
    if (!executableDigest) return executableDigest.error();
    auto workerDigest = json::readOptionalString(object, "workerSHA256");
    if (!workerDigest) return workerDigest.error();
    manifest.schemaVersion = *schema;
    manifest.productVersion = std::move(productVersion).value();
    manifest.build = std::move(build).value();
    manifest.wireMajor = *wire;
    manifest.workerProtocolMajor = *worker;
    manifest.teamIdentifier = std::move(team).value();
    manifest.executableSHA256 = std::move(executableDigest).value();
    manifest.workerSHA256 = std::move(workerDigest).value();
    return manifest;
}

json::Json manifestToJson(const AgentToolsManifest& manifest) {
    json::Json object = json::Json::object();
    object["schemaVersion"] = manifest.schemaVersion;
    object["productVersion"] = manifest.productVersion;
    object["build"] = manifest.build;
    object["wireMajor"] = manifest.wireMajor;
    object["workerProtocolMajor"] = manifest.workerProtocolMajor;
    object["teamIdentifier"] = manifest.teamIdentifier;
    json::setOptional(object, "executableSHA256", manifest.executableSHA256);
    json::setOptional(object, "workerSHA256", manifest.workerSHA256);
    return object;
}

platform::Result<AgentToolsManifest> AgentToolsManifest::fromJsonText(std::string_view text) {
    auto parsed = json::parseStrict(text);
    if (!parsed) return parsed.error();
    return manifestFromJson(*parsed);
}

std::string AgentToolsManifest::toJsonText() const {
    auto text = json::writeCanonical(manifestToJson(*this));
    // A write failure is reported as an empty string, which a written object can never be.
    return text ? std::move(text).value() : std::string{};
}

}  // namespace sorvi::updates
