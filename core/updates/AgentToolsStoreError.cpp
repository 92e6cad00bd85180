/*
 * Converts the version store's errors to the general error type and back, and supplies their
 * display text. The case travels by name in the operation and its detail in the path, so an error
 * can pass through code that knows only the general type and still be recognised. A damaged
 * installation carries a second name for the kind of damage. Both directions share the name tables
 * below, whose order ties them to the enums.
 */
#include "core/updates/AgentToolsStoreError.h"

#include <array>
#include <string_view>

namespace sorvi::updates {
namespace {

constexpr std::string_view kStoreErrorPrefix = "AgentToolsStoreError/";

// Position is the numeric value of the damage kind; the order must follow the enum, because from
// casts the index back.
constexpr std::array<std::string_view, 7> kDamageNames{
    "unsafeSymbolicLink", "unownedRoot", "invalidCurrentLink", "missingCurrentTarget",
    "invalidManifest", "invalidReceipt", "invalidReleaseLayout"};

// Three names also occur in the damage table, such as "invalidManifest". They stay apart because a
// damage name is only written after a second slash.
constexpr std::array<std::string_view, 9> kStoreErrorNames{
    "unsafeSymbolicLink", "invalidArtifact", "releaseConflict", "damagedInstallation", "pathLinkConflict",
    "unexpectedManagedContent", "filesystemOperation", "unownedRoot", "invalidManifest"};

}  // namespace

std::string AgentToolsInstallationDamage::caseName(Kind kind) {
    // A value beyond the table makes at() throw std::out_of_range.
    return std::string(kDamageNames.at(static_cast<size_t>(kind)));
}

std::string AgentToolsInstallationDamage::text() const {
    // Only this kind shows its path, giving for example unsafeSymbolicLink("/a/b").
    if (kind == Kind::unsafeSymbolicLink) return caseName(kind) + "(\"" + path + "\")";
    return caseName(kind);
}

std::string AgentToolsStoreError::description() const {
    switch (kind) {
        case Kind::unsafeSymbolicLink: return "Refusing to manage a symbolic link at " + payload + ".";
        case Kind::invalidArtifact: return "The verified Agent Tools artifact is invalid: " + payload;
        case Kind::releaseConflict: return "A different Agent Tools release already exists at " + payload + ".";
        case Kind::damagedInstallation: return "The Agent Tools installation is damaged: " + damage.text() + ".";
        case Kind::pathLinkConflict: return "Sorvi will not overwrite the existing PATH entry at " + payload + ".";
        case Kind::unexpectedManagedContent:
            return "Sorvi found unexpected content in its Agent Tools directory at " + payload + ".";
        // Here the payload is already the complete message, so nothing is put around it.
        case Kind::filesystemOperation: return payload;
        case Kind::unownedRoot: return "The Agent Tools directory is not owned by Sorvi.";
        case Kind::invalidManifest: return "The Agent Tools manifest is invalid.";
    }
    return payload;
}

platform::Error AgentToolsStoreError::toError() const {
    std::string operation(kStoreErrorPrefix);
    operation += kStoreErrorNames.at(static_cast<size_t>(kind));
    std::string path = payload;
    // Damage adds a third part, as in "AgentToolsStoreError/damagedInstallation/invalidReceipt",
    // and its own path replaces the payload.
    if (kind == Kind::damagedInstallation) {
        operation += "/" + AgentToolsInstallationDamage::caseName(damage.kind);
        path = damage.path;
    }
    return platform::Error{0, std::move(operation), std::move(path), description()};
}

std::optional<AgentToolsStoreError> AgentToolsStoreError::from(const platform::Error& error) {
    if (error.code != 0) return std::nullopt;
    std::string_view operation = error.operation;
    if (operation.substr(0, kStoreErrorPrefix.size()) != kStoreErrorPrefix) return std::nullopt;
    operation.remove_prefix(kStoreErrorPrefix.size());
    std::string_view damageName;
    // Cuts off the damage name first, so that the rest can be compared with the case names as a
    // whole.
    if (auto slash = operation.find('/'); slash != std::string_view::npos) {
        damageName = operation.substr(slash + 1);
        operation = operation.substr(0, slash);
    }
    for (size_t i = 0; i < kStoreErrorNames.size(); ++i) {
        if (kStoreErrorNames[i] != operation) continue;
        AgentToolsStoreError result;
        result.kind = static_cast<Kind>(i);
        if (result.kind != Kind::damagedInstallation) {
            result.payload = error.path;
            return result;
        }
        for (size_t d = 0; d < kDamageNames.size(); ++d) {
            if (kDamageNames[d] == damageName) {
                result.damage.kind = static_cast<AgentToolsInstallationDamage::Kind>(d);
                // The other kinds of damage come back without a path, even if the error carried
                // one.
                if (result.damage.kind == AgentToolsInstallationDamage::Kind::unsafeSymbolicLink) {
                    result.damage.path = error.path;
                }
                return result;
            }
        }
        // Damage with an unknown or absent name is not recognised at all, so callers never see a
        // default kind in its place.
        return std::nullopt;
    }
    return std::nullopt;
}

std::string errorText(const platform::Error& error) {
    // The message is used alone only when it exists and the code is 0, as in errors built by
    // toError; a system error code always gives the describe() text.
    return error.message.empty() || error.code != 0 ? error.describe() : error.message;
}

}  // namespace sorvi::updates
