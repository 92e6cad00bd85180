/*
 * Finds which release the running program belongs to and writes that version as JSON.
 * SorviRuntimeMetadata::version builds two manifest paths from the executable's place and tries
 * them in order through runtimeVersionFromManifest, which answers nullopt for any problem, so an
 * unusable manifest only moves the search on. The bundle's values are the last resort.
 */
#include "core/updates/RuntimeVersion.h"

#include <filesystem>

#include "platform/AtomicFile.h"
#include "platform/Json.h"
#include "platform/Paths.h"

namespace sorvi::updates {
namespace {

namespace json = platform::json;

std::optional<SorviRuntimeVersion> runtimeVersionFromManifest(const std::string& path) {
    auto text = platform::readFileLimited(path, 1024 * 1024, platform::FinalLink::Follow);
    if (!text) return std::nullopt;
    auto parsed = json::parseStrict(*text);
    if (!parsed) return std::nullopt;
    auto productVersion = json::readOptionalString(*parsed, "productVersion");
    if (!productVersion) return std::nullopt;
    std::string version;
    // The outer layer tells whether the read succeeded, the inner one whether there is a value.
    // Only a missing inner value falls back to "version"; a productVersion that is present but
    // empty is kept and fails the check below.
    if (*productVersion) {
        version = **productVersion;
    } else {
        auto plain = json::readString(*parsed, "version");
        if (!plain) return std::nullopt;
        version = *plain;
    }
    auto build = json::readOptionalString(*parsed, "build");
    if (!build || version.empty()) return std::nullopt;
    return SorviRuntimeVersion{version, *build};
}

}  // namespace

std::string SorviRuntimeVersion::toJsonText() const {
    json::Json object = json::Json::object();
    object["productVersion"] = productVersion;
    json::setOptional(object, "build", build);
    auto text = json::writeCanonical(object);
    // An empty string tells the caller that the JSON could not be written.
    return text ? std::move(text).value() : std::string{};
}

SorviRuntimeVersion SorviRuntimeMetadata::version(const BundleInfo& bundle, const std::optional<std::string>& executablePath,
                                                  std::string_view firstArgument) {
    std::string executable;
    if (executablePath) {
        executable = *executablePath;
    } else {
        std::error_code code;
        executable = std::filesystem::absolute(std::string(firstArgument), code).string();
    }
    executable = platform::standardizePath(executable);
    const std::string folder = platform::parentPath(executable);
    // For /opt/sorvi/bin/sorvi these are /opt/sorvi/bin/manifest.json and then
    // /opt/sorvi/manifest.json.
    for (const auto& candidate : {platform::appendComponent(folder, "manifest.json"),
                                  platform::appendComponent(platform::parentPath(folder), "manifest.json")}) {
        if (auto found = runtimeVersionFromManifest(candidate)) return *found;
    }
    return SorviRuntimeVersion{bundle.value("CFBundleShortVersionString").value_or("0"), bundle.value("CFBundleVersion")};
}

}  // namespace sorvi::updates
