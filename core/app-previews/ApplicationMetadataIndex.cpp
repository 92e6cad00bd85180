/*
 * Builds a lookup table of application facts by combining each bundle's Info.plist with last-use
 * dates. Building standardizes the paths, asks for the dates of all of them in one call, then
 * reads the bundles one by one into a map. Lookups standardize their argument the same way, so
 * different spellings of a path meet at one key. Missing facts fall back to the file name or the
 * access time, or stay empty, and do not stop the build.
 */
#include "core/app-previews/ApplicationMetadataIndex.h"

#include "core/app-previews/AppLifecycleComponent.h"
#include "platform/ApplicationLastUse.h"
#include "platform/FileTimes.h"
#include "platform/Paths.h"
#include "platform/PropertyList.h"
#include "platform/UnicodeCase.h"

namespace sorvi::apppreviews {

namespace {

// A value of another type counts as absent, which lets callers move on to their next key.
std::optional<std::string> metadataStringMember(const platform::PropertyListValue& dictionary, std::string_view key) {
    const auto* value = dictionary.member(key);
    if (!value || !value->stringValue()) return std::nullopt;
    return *value->stringValue();
}

std::string bundleNameWithoutExtension(std::string_view path) {
    std::string name = platform::lastComponent(path);
    const auto dot = name.rfind('.');
    // Only the last extension goes: "My.Tool.app" gives "My.Tool". A dot in first place is kept,
    // since cutting there would leave an empty name.
    if (dot != std::string::npos && dot != 0) name.erase(dot);
    return name;
}

}  // namespace

bool ApplicationMetadataIndex::plistFlag(const platform::PropertyListValue* value) {
    if (!value) return false;
    if (const auto flag = value->booleanValue()) return *flag;
    if (const auto number = value->integerValue()) return *number != 0;
    if (const auto number = value->realValue()) return *number != 0.0;
    if (const auto* text = value->stringValue()) {
        // Other text is false, so the string "2" gives false although the number 2 gives true.
        const std::string lowered = platform::unicodeLowercased(*text);
        return lowered == "1" || lowered == "true" || lowered == "yes";
    }
    return false;
}

ApplicationMetadataIndex::BundleInfo ApplicationMetadataIndex::readBundleInfo(std::string_view bundlePath) {
    BundleInfo info;
    const std::string plistPath = platform::standardizePath(std::string(bundlePath) + "/Contents/Info.plist");
    if (plistPath.empty()) return info;
    const auto parsed = platform::readPropertyListFile(plistPath);
    if (!parsed || parsed->type() != platform::PropertyListValue::Type::Dictionary) return info;
    const auto& plist = parsed.value();
    // The order is the preference: the loop stops at the first key holding a string.
    for (const std::string_view key : {"CFBundleDisplayName", "CFBundleName", "CFBundleExecutable"}) {
        if (auto name = metadataStringMember(plist, key)) {
            info.displayName = std::move(name);
            break;
        }
    }
    info.bundleID = metadataStringMember(plist, "CFBundleIdentifier");
    info.version = metadataStringMember(plist, "CFBundleShortVersionString");
    if (!info.version) info.version = metadataStringMember(plist, "CFBundleVersion");
    info.isBackgroundOnly = plistFlag(plist.member("LSBackgroundOnly"));
    return info;
}

std::pair<std::string, ApplicationMetadataIndex::Entry> ApplicationMetadataIndex::makeEntry(
    std::string_view applicationPath, const std::map<std::string, std::chrono::system_clock::time_point>& lastUsedDates) {
    BundleInfo info = readBundleInfo(applicationPath);
    Entry entry;
    entry.displayName = info.displayName ? std::move(*info.displayName) : bundleNameWithoutExtension(applicationPath);
    entry.bundleID = std::move(info.bundleID);
    entry.version = std::move(info.version);
    entry.isBackgroundOnly = info.isBackgroundOnly;
    // The lookup compares exact text, so the path must be spelled as in the map's keys. build()
    // ensures this by using the same standardized strings for the query and for the entries.
    const auto found = lastUsedDates.find(std::string(applicationPath));
    entry.lastOpened = found != lastUsedDates.end() ? std::optional(found->second) : platform::accessTime(applicationPath);
    return {std::string(applicationPath), std::move(entry)};
}

ApplicationMetadataIndex ApplicationMetadataIndex::build(const std::vector<std::string>& applicationPaths,
                                                         const platform::ApplicationLastUseSource& lastUse) {
    std::vector<std::string> standardized;
    standardized.reserve(applicationPaths.size());
    for (const auto& path : applicationPaths) {
        std::string clean = standardizedAppPath(path);
        // A path without a standardized form is dropped here, so the map never holds an empty key.
        if (!clean.empty()) standardized.push_back(std::move(clean));
    }
    const auto dates = lastUse.lastUsedDates(standardized);
    ApplicationMetadataIndex index;
    for (const auto& path : standardized) {
        auto [key, entry] = makeEntry(path, dates);
        // "/Applications/A.app" and "/Applications/A.app/" share one key; the bundle is read twice
        // and the second entry replaces the first.
        index.m_entriesByPath.insert_or_assign(std::move(key), std::move(entry));
    }
    return index;
}

// Gives null for an unknown path. The pointer leads into this index's own map, so it must not be
// used after the index is gone.
const ApplicationMetadataIndex::Entry* ApplicationMetadataIndex::entry(std::string_view applicationPath) const {
    const auto found = m_entriesByPath.find(standardizedAppPath(applicationPath));
    return found != m_entriesByPath.end() ? &found->second : nullptr;
}

}  // namespace sorvi::apppreviews
