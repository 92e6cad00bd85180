/*
 * Keeps releases of a program and its worker side by side under one root folder, which a marker
 * file identifies as the store's own. Activation checks an artifact folder, fills a staging
 * folder, moves it into releases in one step and then repoints the current link, so the active
 * release is changed last. Inspection goes the other way, from the root through the marker and the
 * current link to a release that must load in full. Removal checks the whole tree before it
 * deletes anything. The object holds just two paths; the state is on disk and is read anew by each
 * operation, with entries classified through nodeKind so that symbolic links are refused where a
 * folder or file is expected.
 */
#include "core/updates/AgentToolsVersionStore.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "core/updates/AgentToolsManifestJson.h"
#include "core/updates/StoreFiles.h"
#include "platform/AtomicFile.h"
#include "platform/Json.h"
#include "platform/Paths.h"
#include "platform/Random.h"
#include "platform/SafeFs.h"
#include "platform/TextFields.h"

namespace sorvi::updates {
namespace {

namespace fs = std::filesystem;
namespace json = platform::json;
using platform::Error;
using platform::Result;
using platform::Status;
using StoreErrorKind = AgentToolsStoreError::Kind;
using Damage = AgentToolsInstallationDamage;
using DamageKind = AgentToolsInstallationDamage::Kind;

// Written by prepareRoot and looked for by markerIsOurs. Renaming it would make existing roots
// count as unowned, since they would still carry the old name.
constexpr std::string_view kMarkerName = ".sorvi-agent-tools.json";
// Bound of 1,048,576 bytes passed to readFileLimited for the marker, the manifest and the receipt.
// A failed read becomes a plain false for the marker, invalidManifest for the manifest and
// invalidReceipt for an installed receipt.
constexpr std::size_t kStoreJsonLimit = 1024 * 1024;

// Adds one slash unless the base already ends in one: "/a" and "/a/" joined with "b" both give
// "/a/b". An empty base gives "/b", an absolute path, so callers must pass a base that is set.
std::string joinPath(std::string_view base, std::string_view relative) {
    std::string result(base);
    if (result.empty() || result.back() != '/') result += '/';
    result += relative;
    return result;
}

// Keeps the system's error number in the Error, whereas the store's own errors travel with code 0.
Error systemError(const std::error_code& code, std::string operation, std::string path) {
    return Error::fromErrno(code.value(), std::move(operation), std::move(path));
}

// The link test comes before the comparison with the wanted kind, so a link is reported as
// unsafeSymbolicLink with its path even if it leads to an entry of the right kind. A missing entry
// and one of another kind both become invalidArtifact, which inspectOwnedRoot later reports as
// invalidReleaseLayout.
Status requireKind(const std::string& path, AgentToolsNodeKind wanted, std::string_view label) {
    auto kind = AgentToolsVersionStore::nodeKind(path);
    if (!kind) return kind.error();
    if (*kind == AgentToolsNodeKind::symbolicLink) return AgentToolsStoreError::make(StoreErrorKind::unsafeSymbolicLink, path);
    if (*kind != wanted) {
        return AgentToolsStoreError::make(StoreErrorKind::invalidArtifact,
                                          "Missing or invalid " + std::string(label) + " at " + path + ".");
    }
    return {};
}

Status requireDirectory(const std::string& path, std::string_view label) {
    return requireKind(path, AgentToolsNodeKind::directory, label);
}

Status requireRegularFile(const std::string& path, std::string_view label) {
    return requireKind(path, AgentToolsNodeKind::regularFile, label);
}

// The two fields and their values must stay in step with markerIsOurs, which compares both of
// them; a change made here alone would turn each newly created root into an unowned one.
std::string markerJson() {
    json::Json marker = json::Json::object();
    marker["schemaVersion"] = 1;
    marker["owner"] = std::string(AgentToolsVersionStore::ownershipIdentifier);
    return json::writePretty(marker).value();
}

// Answers false for each kind of failure: no marker, a link in its place, unreadable or malformed
// JSON, an absent field or a different value. Callers therefore can't tell a foreign folder from a
// broken marker, and treat both as not owned. Further fields in the JSON are not looked at.
bool markerIsOurs(const std::string& root) {
    const std::string markerPath = joinPath(root, kMarkerName);
    auto kind = AgentToolsVersionStore::nodeKind(markerPath);
    if (!kind || *kind != AgentToolsNodeKind::regularFile) return false;
    auto text = platform::readFileLimited(markerPath, kStoreJsonLimit);
    if (!text) return false;
    auto parsed = json::parseStrict(*text);
    if (!parsed) return false;
    auto schema = json::readInt64(*parsed, "schemaVersion");
    auto owner = json::readString(*parsed, "owner");
    return schema && owner && *schema == 1 && *owner == AgentToolsVersionStore::ownershipIdentifier;
}

// Compares two regular files byte by byte in blocks.
Result<bool> filesEqual(const std::string& a, const std::string& b) {
    // Both files are opened before the first block is read, and the error names the one that could
    // not be opened.
    std::ifstream first(a, std::ios::binary);
    if (!first) return Error::make("open", "could not read the file", a);
    std::ifstream second(b, std::ios::binary);
    if (!second) return Error::make("open", "could not read the file", b);
    std::vector<char> bufferA(1 << 16);
    std::vector<char> bufferB(1 << 16);
    while (true) {
        first.read(bufferA.data(), static_cast<std::streamsize>(bufferA.size()));
        second.read(bufferB.data(), static_cast<std::streamsize>(bufferB.size()));
        const auto countA = first.gcount();
        const auto countB = second.gcount();
        // Both reads ask for 65,536 bytes, so different counts mean different lengths. Two equal
        // files of 70,000 bytes yield 65,536, then 4,464, then 0 on both sides, and the zero count
        // ends the loop with true. Two empty files are equal in the first round.
        if (countA != countB) return false;
        if (countA == 0) return true;
        if (std::memcmp(bufferA.data(), bufferB.data(), static_cast<size_t>(countA)) != 0) return false;
        if (first.bad() || second.bad()) return Error::make("read", "could not read the file", a);
    }
}

Result<bool> programsEqual(const AgentToolsInstallation& installed, const std::string& executableSource,
                           const std::string& workerSource) {
    // Compares contents because equal manifests don't prove equal programs: the digests in a
    // manifest are optional, and an installed file may have changed since it was copied. The
    // workers are read only if the executables match.
    auto executable = filesEqual(installed.executablePath, executableSource);
    if (!executable) return executable.error();
    if (!*executable) return false;
    return filesEqual(installed.workerPath, workerSource);
}

// Removes an entry below `root` (a folder with everything in it, or a link as a link)
// through the safe layer: never following a link, never leaving the root.
Status removeBelow(const std::string& root, const std::string& path) {
    // The parent handle, name and stamp from locateUnder are handed on together, so the removal
    // concerns the entry that was located and not just whatever the path leads to by then.
    auto located = platform::SafeFs::locateUnder(root, path);
    if (!located) return located.error();
    auto report = platform::SafeFs::remove(located->parent.get(), located->name, located->stamp);
    if (!report) return report.error();
    // A removal can succeed as a call and still leave entries behind. The first recorded failure
    // is then returned, or a general error if none was recorded, so that callers don't take a
    // partial removal for a finished one.
    if (!report->complete()) {
        if (!report->failures.empty()) return report->failures.front().error;
        return Error::make("remove", "could not remove everything", path);
    }
    return {};
}

// Name and kind must both fit: a folder named .staging-1 is a leftover, a regular file of that
// name is not and makes remove stop. The prefixes must match those used in
// activateVerifiedArtifact and switchCurrent, or an interrupted activation would block removal.
bool isStagingLeftover(std::string_view name, AgentToolsNodeKind kind) {
    if (name.rfind(".staging-", 0) == 0) return kind == AgentToolsNodeKind::directory;
    if (name.rfind(".current-", 0) == 0) return kind == AgentToolsNodeKind::symbolicLink;
    return false;
}

}  // namespace

// The home path is set first because the default root is built from it: an empty rootPath with
// home /home/x gives /home/x/.local/share/Sorvi/AgentTools. A root given by the caller does not
// move the link in .local/bin, which stays below the home folder.
AgentToolsVersionStore::AgentToolsVersionStore(std::string rootPath, std::string homePath)
    : m_home(platform::standardizePath(homePath)) {
    m_root = rootPath.empty() ? joinPath(m_home, ".local/share/Sorvi/AgentTools") : platform::standardizePath(rootPath);
}

std::string AgentToolsVersionStore::releasesPath() const { return joinPath(m_root, "releases"); }
std::string AgentToolsVersionStore::currentPath() const { return joinPath(m_root, "current"); }
std::string AgentToolsVersionStore::pathLinkPath() const { return joinPath(m_home, ".local/bin/sorvi"); }
// Leads through the current link and not to a particular release, so switching releases needs no
// change to the user's link. The ownership checks compare this text exactly; a different root or
// spelling makes an existing link count as foreign.
std::string AgentToolsVersionStore::pathLinkTarget() const { return joinPath(m_root, "current/bin/sorvi"); }

// Describes the entry itself, so a link is reported as a link. ENOENT and ENOTDIR count as
// missing, which is an ordinary answer; other failures, such as EACCES, are returned as errors so
// that callers don't create or delete on the strength of an unknown state.
Result<AgentToolsNodeKind> AgentToolsVersionStore::nodeKind(const std::string& path) {
    auto stamp = platform::SafeFs::statPath(path);
    if (!stamp) {
        const int code = stamp.error().code;
        if (code == ENOENT || code == ENOTDIR) return AgentToolsNodeKind::missing;
        return AgentToolsStoreError::make(StoreErrorKind::filesystemOperation,
                                          "Could not inspect " + path + ": " + std::strerror(code) + ".");
    }
    switch (stamp->kind) {
        case platform::FileKind::Symlink: return AgentToolsNodeKind::symbolicLink;
        case platform::FileKind::Directory: return AgentToolsNodeKind::directory;
        case platform::FileKind::Regular: return AgentToolsNodeKind::regularFile;
        case platform::FileKind::Other: return AgentToolsNodeKind::other;
    }
    return AgentToolsNodeKind::other;
}

// Accepts a name that can serve as one path component. Letters and digits of any script are
// allowed, along with dot, underscore, hyphen and plus: 1.4.0+27 passes, while 1.4/27, "1 4", a
// lone dot, two dots and the empty string fail. switchCurrent and inspectOwnedRoot rely on this to
// keep the current link's target directly inside releases.
bool AgentToolsVersionStore::isValidReleaseIdentifier(std::string_view text) {
    if (text.empty() || text == "." || text == ".." || text.find('/') != std::string_view::npos) return false;
    int32_t index = 0;
    const auto length = static_cast<int32_t>(text.size());
    while (index < length) {
        UChar32 scalar = 0;
        U8_NEXT(text.data(), index, length, scalar);
        // U8_NEXT advances the index and yields a negative value for malformed UTF-8, so a broken
        // byte sequence makes the whole identifier invalid.
        if (scalar < 0) return false;
        if (scalar == '.' || scalar == '_' || scalar == '-' || scalar == '+') continue;
        if (!u_isalnum(scalar) && !u_hasBinaryProperty(scalar, UCHAR_ALPHABETIC)) return false;
    }
    return true;
}

// Accepts upper and lower case. An empty text gives false, which is why validateManifest checks
// the length separately.
bool AgentToolsVersionStore::containsNonHexDigit(std::string_view text) {
    for (char c : text) {
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex) return true;
    }
    return false;
}

// Used for an incoming artifact and again for each installed release that is loaded, so tightening
// a rule here also affects releases already on disk. All violations give the same invalidManifest
// error, without naming the field.
Status AgentToolsVersionStore::validateManifest(const AgentToolsManifest& manifest) {
    const Error invalid = AgentToolsStoreError::make(StoreErrorKind::invalidManifest);
    if (manifest.schemaVersion != 1) return invalid;
    if (!isValidReleaseIdentifier(manifest.productVersion) || !isValidReleaseIdentifier(manifest.build)) return invalid;
    if (manifest.wireMajor < 1 || manifest.workerProtocolMajor < 1) return invalid;
    int32_t index = 0;
    int count = 0;
    const auto& team = manifest.teamIdentifier;
    const auto length = static_cast<int32_t>(team.size());
    while (index < length) {
        UChar32 scalar = 0;
        U8_NEXT(team.data(), index, length, scalar);
        // Code points are counted, not bytes, so a non-ASCII capital counts as one. AB12CD34EF
        // reaches the required 10 and passes; a lower-case letter ends the check at once.
        if (scalar < 0 || !(u_isupper(scalar) || u_charType(scalar) == U_DECIMAL_DIGIT_NUMBER)) return invalid;
        ++count;
    }
    if (count != 10) return invalid;
    for (const auto* digest : {&manifest.executableSHA256, &manifest.workerSHA256}) {
        // An absent digest is accepted. One that is present must have exactly 64 hexadecimal
        // digits, so an empty string is not a way to say "no digest".
        if (*digest && (digest->value().size() != 64 || containsNonHexDigit(**digest))) return invalid;
    }
    return {};
}

// Turns the yes or no of markerIsOurs into the unownedRoot error for callers that return a Status.
Status AgentToolsVersionStore::verifyMarker() const {
    if (!markerIsOurs(m_root)) return AgentToolsStoreError::make(StoreErrorKind::unownedRoot);
    return {};
}

// Leaves a marked root with a releases folder, or returns an error. It can be called repeatedly:
// an existing root is checked and a missing releases folder is added.
Status AgentToolsVersionStore::prepareRoot() const {
    auto kind = nodeKind(m_root);
    if (!kind) return kind.error();
    switch (*kind) {
        case AgentToolsNodeKind::missing: {
            std::error_code code;
            // Creates absent parent folders as well. The marker follows directly, before the
            // releases folder, because later calls accept an existing root only on the strength of
            // that marker.
            fs::create_directories(m_root, code);
            if (code) return systemError(code, "mkdir", m_root);
            if (Status written = platform::writeFileAtomically(joinPath(m_root, kMarkerName), markerJson(), 0644);
                !written) {
                return written;
            }
            break;
        }
        case AgentToolsNodeKind::directory:
            // An existing folder without a valid marker is refused, even if it is empty, so the
            // store does not take over a folder that it did not create.
            if (Status marker = verifyMarker(); !marker) return marker;
            break;
        case AgentToolsNodeKind::symbolicLink: return AgentToolsStoreError::make(StoreErrorKind::unsafeSymbolicLink, m_root);
        default: return AgentToolsStoreError::make(StoreErrorKind::unownedRoot);
    }
    // Reads the root's kind afresh after either branch, so that releases is created only below
    // something that is a real folder at this point.
    if (Status root = requireDirectory(m_root, "root"); !root) return root;
    const std::string releases = releasesPath();
    auto releasesKind = nodeKind(releases);
    if (!releasesKind) return releasesKind.error();
    switch (*releasesKind) {
        case AgentToolsNodeKind::directory: return {};
        case AgentToolsNodeKind::missing: {
            std::error_code code;
            fs::create_directory(releases, code);
            if (code) return systemError(code, "mkdir", releases);
            return {};
        }
        case AgentToolsNodeKind::symbolicLink: return AgentToolsStoreError::make(StoreErrorKind::unsafeSymbolicLink, releases);
        default: return AgentToolsStoreError::damaged({DamageKind::invalidReleaseLayout, {}});
    }
}

// Accepts a release only as a whole: a real folder, four regular files, a valid manifest and a
// receipt that agrees with it. Inspection, activation and the listing for removal all go through
// here, so they share one idea of an intact release. The programs are checked for presence and
// kind; their contents are compared by programsEqual during activation.
Result<AgentToolsInstallation> AgentToolsVersionStore::loadInstallation(const std::string& releasePath) const {
    if (Status release = requireDirectory(releasePath, "release"); !release) return release.error();
    const std::string manifestPath = joinPath(releasePath, "manifest.json");
    const std::string receiptPath = joinPath(releasePath, "receipt.json");
    const std::string executablePath = joinPath(releasePath, "bin/sorvi");
    const std::string workerPath = joinPath(releasePath, "libexec/sorvi-scanner-worker");
    // The first entry that fails decides the error. A missing receipt is thus an invalidArtifact,
    // seen as invalidReleaseLayout by inspect, whereas a receipt that is there but unreadable
    // leads to invalidReceipt below.
    for (const auto& [path, label] : {std::pair{manifestPath, "manifest"}, std::pair{receiptPath, "receipt"},
                                      std::pair{executablePath, "executable"}, std::pair{workerPath, "worker"}}) {
        if (Status file = requireRegularFile(path, label); !file) return file.error();
    }
    auto manifestText = platform::readFileLimited(manifestPath, kStoreJsonLimit);
    if (!manifestText) return AgentToolsStoreError::make(StoreErrorKind::invalidManifest);
    auto manifest = AgentToolsManifest::fromJsonText(*manifestText);
    if (!manifest) return AgentToolsStoreError::make(StoreErrorKind::invalidManifest);
    if (Status valid = validateManifest(*manifest); !valid) return valid.error();

    const Error badReceipt = AgentToolsStoreError::damaged({DamageKind::invalidReceipt, {}});
    auto receiptText = platform::readFileLimited(receiptPath, kStoreJsonLimit);
    if (!receiptText) return badReceipt;
    auto receipt = StoreReceipt::fromJsonText(*receiptText);
    if (!receipt) return badReceipt;
    const std::string identifier = manifest->releaseIdentifier();
    const std::string folderName = platform::lastComponent(releasePath);
    // A repaired release keeps its identifier but lives in a folder with a suffix. For the
    // identifier 2.0+5, the folders 2.0+5 and 2.0+5-repair-ab12 are accepted and 2.0+5-old is not.
    // The infix must match the one used in activateVerifiedArtifact.
    const bool nameMatches = folderName == identifier || folderName.rfind(identifier + "-repair-", 0) == 0;
    // The receipt holds a full copy of the manifest, so editing manifest.json after installation
    // is noticed here even if the result is valid in itself.
    if (receipt->schemaVersion != 1 || receipt->owner != ownershipIdentifier ||
        receipt->releaseIdentifier != identifier || !nameMatches || !(receipt->manifest == *manifest)) {
        return badReceipt;
    }
    return AgentToolsInstallation{std::move(manifest).value(), releasePath, executablePath, workerPath,
                                  receipt->installedAt};
}

// Points the current link at a folder in releases, given by name and not by path. It does not
// check that the folder exists, so callers must have put it in place or loaded it first; otherwise
// inspect would report missingCurrentTarget.
Status AgentToolsVersionStore::switchCurrent(std::string_view releaseName) const {
    if (!isValidReleaseIdentifier(releaseName)) return AgentToolsStoreError::make(StoreErrorKind::invalidManifest);
    const std::string current = currentPath();
    auto kind = nodeKind(current);
    if (!kind) return kind.error();
    // A real file or folder called current was not made by this store, so it is reported and left
    // as it is.
    if (*kind != AgentToolsNodeKind::missing && *kind != AgentToolsNodeKind::symbolicLink) {
        return AgentToolsStoreError::damaged({DamageKind::invalidCurrentLink, {}});
    }
    // The temporary link lies in the same folder as the final one, which keeps the rename within
    // one file system. If the process dies in between, remove recognises the prefix as a leftover.
    const std::string temporary = joinPath(m_root, ".current-" + platform::makeUuid());
    auto temporaryKind = nodeKind(temporary);
    if (!temporaryKind) return temporaryKind.error();
    if (*temporaryKind != AgentToolsNodeKind::missing) {
        return AgentToolsStoreError::make(StoreErrorKind::unsafeSymbolicLink, temporary);
    }
    std::error_code code;
    // The target is relative to the root, for example releases/2.0+5. inspectOwnedRoot insists on
    // exactly this form, so an absolute target here would be reported as invalidCurrentLink.
    fs::create_symlink("releases/" + std::string(releaseName), temporary, code);
    if (code) return systemError(code, "symlink", temporary);
    // rename(2) replaces the old link in one step.
    fs::rename(temporary, current, code);
    Status result;
    if (code) {
        result = AgentToolsStoreError::make(
            StoreErrorKind::filesystemOperation,
            "Could not switch the active Agent Tools release: " + std::string(std::strerror(code.value())) + ".");
    }
    // After a successful rename the temporary name is gone and this does nothing; after a failed
    // one it clears the unused link. Its own error is dropped so that the outcome of the rename is
    // what the caller gets.
    std::error_code ignored;
    fs::remove(temporary, ignored);
    return result;
}

// Installs the artifact and makes it current, or merely switches if the same release is already
// there. The artifact is examined completely before prepareRoot, so a faulty one leaves the disk
// unchanged.
Result<AgentToolsInstallation> AgentToolsVersionStore::activateVerifiedArtifact(const std::string& artifactPathIn) const {
    const std::string artifact = platform::standardizePath(artifactPathIn);
    if (Status folder = requireDirectory(artifact, "artifact"); !folder) return folder.error();
    const std::string manifestPath = joinPath(artifact, "manifest.json");
    if (Status file = requireRegularFile(manifestPath, "manifest"); !file) return file.error();
    auto manifestText = platform::readFileLimited(manifestPath, kStoreJsonLimit);
    if (!manifestText) return AgentToolsStoreError::make(StoreErrorKind::invalidManifest);
    auto manifestResult = AgentToolsManifest::fromJsonText(*manifestText);
    if (!manifestResult) return AgentToolsStoreError::make(StoreErrorKind::invalidManifest);
    const AgentToolsManifest manifest = std::move(manifestResult).value();
    if (Status valid = validateManifest(manifest); !valid) return valid.error();

    // Supports two layouts: the program directly in the artifact folder, or inside bin or libexec.
    // The direct place wins, and an entry there of the wrong kind is an error, not a reason to try
    // the nested place.
    auto findSource = [&](std::string_view name, std::string_view folder) -> Result<std::string> {
        const std::string direct = joinPath(artifact, name);
        auto kind = nodeKind(direct);
        if (!kind) return kind.error();
        if (*kind != AgentToolsNodeKind::missing) {
            if (Status file = requireRegularFile(direct, name); !file) return file.error();
            return direct;
        }
        const std::string folderPath = joinPath(artifact, folder);
        if (Status dir = requireDirectory(folderPath, folder); !dir) return dir.error();
        const std::string nested = std::string(folder) + "/" + std::string(name);
        const std::string nestedPath = joinPath(artifact, nested);
        if (Status file = requireRegularFile(nestedPath, nested); !file) return file.error();
        return nestedPath;
    };
    auto executableSource = findSource("sorvi", "bin");
    if (!executableSource) return executableSource.error();
    auto workerSource = findSource("sorvi-scanner-worker", "libexec");
    if (!workerSource) return workerSource.error();

    if (Status root = prepareRoot(); !root) return root.error();

    // A damaged state does not stop activation. The code simply goes on, so that a lost or
    // dangling current link, for instance, is replaced by the switch at the end.
    const AgentToolsInstallationState state = inspect();
    if (state.state == AgentToolsInstallationState::Case::installed && state.installation->manifest == manifest) {
        auto same = programsEqual(*state.installation, *executableSource, *workerSource);
        if (!same) return same.error();
        // The same manifest and the same bytes are already active, so nothing is written and the
        // receipt keeps its installation time.
        if (*same) return *state.installation;
    }

    const std::string identifier = manifest.releaseIdentifier();
    std::string target = joinPath(releasesPath(), identifier);
    auto targetKind = nodeKind(target);
    if (!targetKind) return targetKind.error();
    switch (*targetKind) {
        case AgentToolsNodeKind::symbolicLink: return AgentToolsStoreError::make(StoreErrorKind::unsafeSymbolicLink, target);
        case AgentToolsNodeKind::regularFile:
        case AgentToolsNodeKind::other: return AgentToolsStoreError::make(StoreErrorKind::releaseConflict, identifier);
        // The identifier is already taken by a folder. It must load as an intact release with an
        // equal manifest; a different manifest under the same identifier is a releaseConflict, and
        // the installed one stays untouched.
        case AgentToolsNodeKind::directory: {
            auto existing = loadInstallation(target);
            if (!existing) return existing.error();
            if (!(existing->manifest == manifest)) return AgentToolsStoreError::make(StoreErrorKind::releaseConflict, identifier);
            auto same = programsEqual(*existing, *executableSource, *workerSource);
            if (!same) return same.error();
            // The release is there but not active, as when going back to an earlier one, so only
            // the link needs to change.
            if (*same) {
                if (Status switched = switchCurrent(identifier); !switched) return switched.error();
                return existing;
            }
            // The manifests agree but the program bytes differ. The current link may point to the
            // existing folder, so it is not overwritten; a fresh copy goes into a folder of its
            // own beside it. The suffix contains only characters that isValidReleaseIdentifier
            // accepts, as switchCurrent requires.
            const std::string suffix = platform::asciiLowercased(platform::makeUuid());
            target = joinPath(releasesPath(), identifier + "-repair-" + suffix);
            break;
        }
        case AgentToolsNodeKind::missing: break;
    }

    // Staging lies in the root and not in releases, because managedReleasePaths demands that each
    // entry there is a complete release and would fail on a half-filled folder.
    const std::string staging = joinPath(m_root, ".staging-" + platform::makeUuid());
    auto stagingKind = nodeKind(staging);
    if (!stagingKind) return stagingKind.error();
    if (*stagingKind != AgentToolsNodeKind::missing) return AgentToolsStoreError::make(StoreErrorKind::unsafeSymbolicLink, staging);
    std::error_code code;
    fs::create_directory(staging, code);
    if (code) return systemError(code, "mkdir", staging);

    // Gathered in a lambda so that each early return still reaches the clean-up below. It shares
    // the error_code and the chosen target with the enclosing function.
    auto fill = [&]() -> Status {
        if (Status dir = requireDirectory(staging, "staging"); !dir) return dir;
        for (const char* sub : {"bin", "libexec"}) {
            fs::create_directory(joinPath(staging, sub), code);
            if (code) return systemError(code, "mkdir", joinPath(staging, sub));
        }
        const std::string stagedExecutable = joinPath(staging, "bin/sorvi");
        const std::string stagedWorker = joinPath(staging, "libexec/sorvi-scanner-worker");
        // The manifest's digest is handed to the copy step, so the check concerns the copy being
        // made for this release and not an earlier reading of the source.
        if (Status copied = copyFileCheckingDigest(*executableSource, stagedExecutable, manifest.executableSHA256);
            !copied) {
            return copied;
        }
        if (Status copied = copyFileCheckingDigest(*workerSource, stagedWorker, manifest.workerSHA256); !copied) {
            return copied;
        }
        if (Status file = requireRegularFile(stagedExecutable, "staged executable"); !file) return file;
        if (Status file = requireRegularFile(stagedWorker, "staged worker"); !file) return file;
        for (const auto& path : {stagedExecutable, stagedWorker}) {
            // Replaces the mode whatever the copy brought along: the owner may read, write and run
            // the programs, others may read and run them.
            fs::permissions(path, fs::perms(0755), fs::perm_options::replace, code);
            if (code) return systemError(code, "chmod", path);
        }
        // Written from the parsed manifest, not copied from the artifact, so the file on disk and
        // the receipt's copy come from the same value.
        if (Status written = platform::writeFileAtomically(joinPath(staging, "manifest.json"),
                                                           prettyManifestJson(manifest), 0644);
            !written) {
            return written;
        }
        // The schema version and owner keep the defaults of StoreReceipt. loadInstallation expects
        // 1 and ownershipIdentifier, so changing those defaults affects whether new releases load.
        StoreReceipt receipt;
        receipt.releaseIdentifier = identifier;
        receipt.manifest = manifest;
        // Rounds down to whole seconds: 12:00:07.9 is recorded as 12:00:07.
        receipt.installedAt = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
        if (Status written = platform::writeFileAtomically(joinPath(staging, "receipt.json"), receipt.toJsonText(), 0644);
            !written) {
            return written;
        }
        // One move of the complete folder, never onto an existing entry.
        auto releasesFd = platform::SafeFs::openRoot(releasesPath());
        if (!releasesFd) return releasesFd.error();
        auto located = platform::SafeFs::locateUnder(m_root, staging);
        if (!located) return located.error();
        if (Status moved = platform::SafeFs::move(located->parent.get(), located->name, located->stamp,
                                                  releasesFd->get(), platform::lastComponent(target));
            !moved) {
            return AgentToolsStoreError::make(StoreErrorKind::filesystemOperation,
                                              "Could not activate Agent Tools release " + identifier + ": " +
                                                  moved.error().describe());
        }
        return {};
    };
    // After a successful move the staging name no longer exists, so the clean-up below finds
    // nothing to do; it acts when filling stopped early.
    Status filled = fill();
    // Whatever happened, no staging folder is left behind.
    if (auto leftover = nodeKind(staging); leftover && *leftover == AgentToolsNodeKind::directory) {
        // The fill's own outcome is what is told; a staging folder left is the store's own and
        // is removed by the next activation or removal (isStagingLeftover).
        (void)removeBelow(m_root, staging);
    }
    if (!filled) return filled.error();
    // Comes after the complete folder is in place, so a failure up to here leaves the previously
    // active release in use. If the switch itself fails, a release stored under its plain
    // identifier is found by the next activation, which then only has to switch.
    if (Status switched = switchCurrent(platform::lastComponent(target)); !switched) return switched.error();
    // Reads the release back from disk, so the caller gets an installation that has passed the
    // same checks inspect will apply.
    return loadInstallation(target);
}

// All or nothing: one stray file, link or release that does not load turns the whole listing into
// an error. That lets remove stop before it has deleted anything. A missing releases folder gives
// an empty list, and the order of the paths is whatever the directory iteration yields.
Result<std::vector<std::string>> AgentToolsVersionStore::managedReleasePaths() const {
    const std::string releases = releasesPath();
    auto kind = nodeKind(releases);
    if (!kind) return kind.error();
    if (*kind == AgentToolsNodeKind::missing) return std::vector<std::string>{};
    if (*kind == AgentToolsNodeKind::symbolicLink) return AgentToolsStoreError::make(StoreErrorKind::unsafeSymbolicLink, releases);
    if (*kind != AgentToolsNodeKind::directory) return AgentToolsStoreError::damaged({DamageKind::invalidReleaseLayout, {}});
    std::vector<std::string> paths;
    std::error_code code;
    for (fs::directory_iterator it(releases, code), end; !code && it != end; it.increment(code)) {
        const std::string path = it->path().string();
        auto entryKind = nodeKind(path);
        if (!entryKind) return entryKind.error();
        if (*entryKind == AgentToolsNodeKind::symbolicLink) return AgentToolsStoreError::make(StoreErrorKind::unsafeSymbolicLink, path);
        if (*entryKind != AgentToolsNodeKind::directory) {
            return AgentToolsStoreError::make(StoreErrorKind::unexpectedManagedContent, path);
        }
        auto release = loadInstallation(path);
        if (!release) return release.error();
        paths.push_back(path);
    }
    // An iteration error ends the loop just as the end of the folder does, so it has to be told
    // apart here; otherwise a partial list would pass for a complete one.
    if (code) return systemError(code, "list", releases);
    return paths;
}

// Works in two phases. First the root, its marker, its entries, the current link and each release
// are checked, and any surprise is returned with nothing deleted. Then the parts go in order: the
// user's link, current, the releases, the leftovers, the releases folder, the marker and finally
// the root.
Status AgentToolsVersionStore::remove() const {
    auto kind = nodeKind(m_root);
    if (!kind) return kind.error();
    if (*kind == AgentToolsNodeKind::missing) {
        // Our link that cannot be removed is told with its cause: it would still lead nowhere.
        if (auto removed = removePathLinkIfOwned(PathLinkRemoval::lenient); !removed) return removed.error();
        return {};
    }
    if (*kind == AgentToolsNodeKind::symbolicLink) return AgentToolsStoreError::make(StoreErrorKind::unsafeSymbolicLink, m_root);
    if (*kind != AgentToolsNodeKind::directory) return AgentToolsStoreError::make(StoreErrorKind::unownedRoot);
    if (Status marker = verifyMarker(); !marker) return marker;

    std::vector<std::string> leftovers;
    std::error_code code;
    for (fs::directory_iterator it(m_root, code), end; !code && it != end; it.increment(code)) {
        const std::string name = it->path().filename().string();
        // These three have checks of their own: the marker above, current and releases just below.
        if (name == kMarkerName || name == "current" || name == "releases") continue;
        auto entryKind = nodeKind(it->path().string());
        if (!entryKind) return entryKind.error();
        // Staging folders and temporary links of an activation that was killed are the
        // store's own: they never block removal.
        if (isStagingLeftover(name, *entryKind)) {
            leftovers.push_back(it->path().string());
            continue;
        }
        return AgentToolsStoreError::make(StoreErrorKind::unexpectedManagedContent, it->path().string());
    }
    if (code) return systemError(code, "list", m_root);

    const std::string current = currentPath();
    auto currentKind = nodeKind(current);
    if (!currentKind) return currentKind.error();
    if (*currentKind != AgentToolsNodeKind::missing && *currentKind != AgentToolsNodeKind::symbolicLink) {
        return AgentToolsStoreError::damaged({DamageKind::invalidCurrentLink, {}});
    }
    // Loads each release before the first deletion, so content that the store does not recognise
    // is reported while everything is still in place.
    auto releases = managedReleasePaths();
    if (!releases) return releases.error();

    // Lenient mode leaves a foreign entry at the link's place alone and does not count it as a
    // failure. The user's link goes first, so that it does not outlive the programs it leads to if
    // a later step fails.
    auto removedLink = removePathLinkIfOwned(PathLinkRemoval::lenient);
    if (!removedLink) return removedLink.error();
    // Removed before the releases, so that current does not point to a folder already deleted.
    if (*currentKind == AgentToolsNodeKind::symbolicLink) {
        if (Status removed = removeBelow(m_root, current); !removed) return removed;
    }
    for (const auto& release : *releases) {
        if (Status removed = removeBelow(m_root, release); !removed) return removed;
    }
    for (const auto& leftover : leftovers) {
        if (Status removed = removeBelow(m_root, leftover); !removed) return removed;
    }
    if (auto releasesKind = nodeKind(releasesPath()); releasesKind && *releasesKind == AgentToolsNodeKind::directory) {
        if (Status removed = removeBelow(m_root, releasesPath()); !removed) return removed;
    }
    // The marker goes after the contents, so a removal that stops at an earlier step leaves a root
    // still marked as the store's. Without it, the next call would end in unownedRoot.
    if (auto markerKind = nodeKind(joinPath(m_root, kMarkerName));
        markerKind && *markerKind != AgentToolsNodeKind::missing) {
        if (Status removed = removeBelow(m_root, joinPath(m_root, kMarkerName)); !removed) return removed;
    }
    // Something that appeared in the root after the listing keeps the folder alive, and the
    // removal still counts as successful. If the emptiness test itself fails, the root is left in
    // place too.
    if (fs::is_empty(m_root, code) && !code) {
        fs::remove(m_root, code);
        if (code) return systemError(code, "rmdir", m_root);
    }
    return {};
}

// Has no error result: whatever goes wrong is expressed as a damaged state, so callers need to
// look at the state alone. A missing root gives the default state. The marker is tested before the
// contents, so a foreign folder is reported as unownedRoot and not as a faulty release.
AgentToolsInstallationState AgentToolsVersionStore::inspect() const {
    auto damaged = [](Damage damage) {
        return AgentToolsInstallationState{AgentToolsInstallationState::Case::damaged, std::nullopt, std::move(damage)};
    };
    auto kind = nodeKind(m_root);
    if (!kind) return damaged({DamageKind::invalidReleaseLayout, {}});
    switch (*kind) {
        case AgentToolsNodeKind::missing: return {};
        case AgentToolsNodeKind::symbolicLink: return damaged({DamageKind::unsafeSymbolicLink, m_root});
        case AgentToolsNodeKind::directory: break;
        default: return damaged({DamageKind::invalidReleaseLayout, {}});
    }
    if (!markerIsOurs(m_root)) return damaged({DamageKind::unownedRoot, {}});
    return inspectOwnedRoot();
}

// Expects that inspect has already confirmed the marker. It follows current to one release and
// loads that; other folders in releases are not examined.
AgentToolsInstallationState AgentToolsVersionStore::inspectOwnedRoot() const {
    auto damaged = [](Damage damage) {
        return AgentToolsInstallationState{AgentToolsInstallationState::Case::damaged, std::nullopt, std::move(damage)};
    };
    // Translates store errors into kinds of damage. A link keeps its path, a damagedInstallation
    // passes through unchanged and invalidManifest keeps its name. The rest, including system
    // errors, becomes invalidReleaseLayout; a missing worker, for example, arrives as
    // invalidArtifact and ends up there.
    auto mapError = [&](const Error& error) {
        auto storeError = AgentToolsStoreError::from(error);
        if (storeError && storeError->kind == StoreErrorKind::unsafeSymbolicLink) {
            return damaged({DamageKind::unsafeSymbolicLink, storeError->payload});
        }
        if (storeError && storeError->kind == StoreErrorKind::damagedInstallation) return damaged(storeError->damage);
        if (storeError && storeError->kind == StoreErrorKind::invalidManifest) return damaged({DamageKind::invalidManifest, {}});
        return damaged({DamageKind::invalidReleaseLayout, {}});
    };
    const std::string current = currentPath();
    auto currentKind = nodeKind(current);
    if (!currentKind) return mapError(currentKind.error());
    // Without a current link nothing counts as installed, even if releases contains folders.
    if (*currentKind == AgentToolsNodeKind::missing) return {};
    if (*currentKind != AgentToolsNodeKind::symbolicLink) return damaged({DamageKind::invalidCurrentLink, {}});
    std::error_code code;
    const std::string destination = fs::read_symlink(current, code).string();
    if (code) return damaged({DamageKind::invalidReleaseLayout, {}});
    constexpr std::string_view prefix = "releases/";
    // The link's text is judged, not the place it resolves to. releases/2.0+5 yields the name
    // 2.0+5; an absolute path lacks the prefix, and releases/../x fails the identifier check
    // because of its slash.
    if (destination.rfind(prefix, 0) != 0) return damaged({DamageKind::invalidCurrentLink, {}});
    const std::string name = destination.substr(prefix.size());
    if (!isValidReleaseIdentifier(name)) return damaged({DamageKind::invalidCurrentLink, {}});
    const std::string release = joinPath(releasesPath(), name);
    auto releaseKind = nodeKind(release);
    if (!releaseKind) return mapError(releaseKind.error());
    switch (*releaseKind) {
        case AgentToolsNodeKind::symbolicLink: return damaged({DamageKind::unsafeSymbolicLink, release});
        // The link is well formed but its folder is gone, which is kept apart from a link whose
        // text is wrong.
        case AgentToolsNodeKind::missing: return damaged({DamageKind::missingCurrentTarget, {}});
        case AgentToolsNodeKind::directory: break;
        default: return damaged({DamageKind::invalidReleaseLayout, {}});
    }
    auto installation = loadInstallation(release);
    if (installation) {
        return AgentToolsInstallationState{AgentToolsInstallationState::Case::installed, std::move(installation).value(),
                                           std::nullopt};
    }
    return mapError(installation.error());
}

// Compares the link's text with pathLinkTarget and does not follow it, so linked says nothing
// about whether a release is installed; inspect answers that. An entry that cannot be examined
// counts as a conflict, not as missing.
AgentToolsPathLinkStatus AgentToolsVersionStore::pathLinkStatus() const {
    const std::string link = pathLinkPath();
    auto kind = nodeKind(link);
    if (!kind) return AgentToolsPathLinkStatus::conflict;
    if (*kind == AgentToolsNodeKind::missing) return AgentToolsPathLinkStatus::missing;
    if (*kind != AgentToolsNodeKind::symbolicLink) return AgentToolsPathLinkStatus::conflict;
    std::error_code code;
    const std::string destination = fs::read_symlink(link, code).string();
    if (code) return AgentToolsPathLinkStatus::conflict;
    return destination == pathLinkTarget() ? AgentToolsPathLinkStatus::linked : AgentToolsPathLinkStatus::conflict;
}

// Creates the user's link only for an installation that inspect accepts, so that the new command
// does not start out leading nowhere. An entry already at that place is not replaced.
Result<AgentToolsPathLinkResult> AgentToolsVersionStore::installPathLink() const {
    const AgentToolsInstallationState state = inspect();
    if (state.state == AgentToolsInstallationState::Case::damaged) return AgentToolsStoreError::damaged(*state.damage);
    // No installation is reported as damage of the kind missingCurrentTarget, so callers get a
    // damagedInstallation error in this case too.
    if (state.state == AgentToolsInstallationState::Case::notInstalled) {
        return AgentToolsStoreError::damaged({DamageKind::missingCurrentTarget, {}});
    }
    const std::string link = pathLinkPath();
    const std::string folder = platform::parentPath(link);
    auto folderKind = nodeKind(folder);
    if (!folderKind) return folderKind.error();
    std::error_code code;
    switch (*folderKind) {
        case AgentToolsNodeKind::missing:
            fs::create_directories(folder, code);
            if (code) return systemError(code, "mkdir", folder);
            break;
        case AgentToolsNodeKind::directory: break;
        // The folder for the link must be a real one. If .local/bin is itself a link, the call
        // stops here and creates nothing.
        case AgentToolsNodeKind::symbolicLink: return AgentToolsStoreError::make(StoreErrorKind::unsafeSymbolicLink, folder);
        default: return AgentToolsStoreError::make(StoreErrorKind::pathLinkConflict, folder);
    }
    auto linkKind = nodeKind(link);
    if (!linkKind) return linkKind.error();
    if (*linkKind == AgentToolsNodeKind::missing) {
        // symlink(2) never replaces an entry that appeared meanwhile (EEXIST).
        fs::create_symlink(pathLinkTarget(), link, code);
        if (code) return systemError(code, "symlink", link);
        return AgentToolsPathLinkResult{AgentToolsPathLinkResult::Case::created, link};
    }
    // A link with exactly the expected text is a success without any change, so the call can be
    // repeated. A link with other text, a file or a folder falls through to the conflict below.
    if (*linkKind == AgentToolsNodeKind::symbolicLink) {
        const std::string destination = fs::read_symlink(link, code).string();
        if (code) return systemError(code, "readlink", link);
        if (destination == pathLinkTarget()) {
            return AgentToolsPathLinkResult{AgentToolsPathLinkResult::Case::alreadyInstalled, link};
        }
    }
    return AgentToolsStoreError::make(StoreErrorKind::pathLinkConflict, link);
}

// Strict mode makes a foreign entry at the link's place an error. A link that is already absent
// counts as success, because the returned false is dropped here.
Status AgentToolsVersionStore::removePathLink() const {
    auto removed = removePathLinkIfOwned(PathLinkRemoval::strict);
    if (!removed) return removed.error();
    return {};
}

// Returns true if the link was removed and false if there was nothing of ours to remove. The mode
// matters only for an entry that is not our link: strict reports pathLinkConflict, lenient answers
// false. System errors are returned in both modes.
Result<bool> AgentToolsVersionStore::removePathLinkIfOwned(PathLinkRemoval mode) const {
    const std::string link = pathLinkPath();
    auto kind = nodeKind(link);
    if (!kind) return kind.error();
    if (*kind == AgentToolsNodeKind::missing) return false;
    if (*kind == AgentToolsNodeKind::symbolicLink) {
        // The entry is stamped when it is checked and its text read through the same folder
        // handle; the removal then moves whatever is under the name aside and unlinks it only when
        // it is that stamped link: a file the user puts there in the meantime is put back (or,
        // should the name be taken again, kept beside it), never removed.
        auto located = platform::SafeFs::locateUnder(platform::parentPath(link), link);
        if (!located) {
            // The link vanished after nodeKind saw it, which is the same outcome as finding it
            // missing at the start.
            if (located.error().code == ENOENT) return false;
            return located.error();
        }
        // The kind is taken from the new stamp, since the entry may have been replaced after the
        // first look. If it is no longer a link, it is treated as foreign.
        if (located->stamp.kind == platform::FileKind::Symlink) {
            auto destination = platform::SafeFs::readLink(located->parent.get(), located->name);
            if (!destination) return destination.error();
            // Checks that the name still holds the stamped entry after its text was read. Without
            // this, the text could belong to a different link from the one the stamp describes.
            if (Status same = platform::SafeFs::verify(located->parent.get(), located->name, located->stamp); !same) {
                return same.error();
            }
            if (*destination == pathLinkTarget()) {
                if (Status removed = platform::SafeFs::removeMovedAside(located->parent.get(), located->name,
                                                                         located->stamp);
                    !removed) {
                    return removed.error();
                }
                return true;
            }
        }
    }
    if (mode == PathLinkRemoval::strict) return AgentToolsStoreError::make(StoreErrorKind::pathLinkConflict, link);
    return false;
}

}  // namespace sorvi::updates
