#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Result.h"

// Packages of the application and of the command-line tool are tar or zip archives that hold,
// beside their files, a signed manifest:
//   signed-manifest.json      {"bundleIdentifier", "version", "files": [{"path", "sha256", "mode"}]}
//   signed-manifest.json.sig  the Ed25519 signature of those exact bytes, as 128 hex digits
// The manifest lists every other file of the archive with its SHA-256 and permission bits.
// Trust comes only from the public keys built into the application (at most two, so a key
// can be rotated); nothing in a feed, a download or the environment can add one.
namespace sorvi::updates {

inline constexpr std::string_view kSignedManifestName = "signed-manifest.json";
inline constexpr std::string_view kSignatureName = "signed-manifest.json.sig";

struct SignedPackageFile {
    std::string path;    // relative, "/"-separated
    std::string sha256;  // lower-case hex
    unsigned mode = 0;   // permission bits, at most 0755
    friend bool operator==(const SignedPackageFile&, const SignedPackageFile&) = default;
};

struct SignedPackageManifest {
    std::string bundleIdentifier;
    std::string version;
    std::vector<SignedPackageFile> files;

    [[nodiscard]] static platform::Result<SignedPackageManifest> fromJsonText(std::string_view text);
    [[nodiscard]] std::string toJsonText() const;
};

struct ExtractionLimits {
    std::size_t maxEntries = 4096;
    std::int64_t maxTotalBytes = 512LL * 1024 * 1024;
};

// A folder made with mkdtemp (mode 0700) that holds an extracted archive; removed with
// everything in it when the object goes away. Move-only.
class ExtractedPackage {
public:
    ExtractedPackage() = default;
    explicit ExtractedPackage(std::string path) : m_path(std::move(path)) {}
    ExtractedPackage(ExtractedPackage&& other) noexcept : m_path(std::exchange(other.m_path, {})) {}
    ExtractedPackage& operator=(ExtractedPackage&& other) noexcept;
    ExtractedPackage(const ExtractedPackage&) = delete;
    ExtractedPackage& operator=(const ExtractedPackage&) = delete;
    ~ExtractedPackage();

    [[nodiscard]] const std::string& path() const noexcept { return m_path; }
    // Gives up ownership: the folder stays.
    std::string release() noexcept { return std::exchange(m_path, {}); }

private:
    std::string m_path;
};

// Extracts the tar or zip archive at `archivePath` (a regular file, never a link) into a new
// private folder `parentFolder`/`prefix`XXXXXX. Only regular files and folders are accepted:
// links (symbolic or hard), devices, FIFOs, absolute names, ".." components, duplicate names
// and archives over the entry or byte caps are refused, and nothing is left behind. File
// permission bits are kept, without set-id bits and without write access for others.
[[nodiscard]] platform::Result<ExtractedPackage> extractPackageArchive(const std::string& archivePath,
                                                                       const std::string& parentFolder,
                                                                       std::string_view prefix,
                                                                       const ExtractionLimits& limits = {});

// The SHA-256 of a file read in blocks, as lower-case hex.
[[nodiscard]] platform::Result<std::string> fileSha256Hex(const std::string& path);

// Whether the file at `path` is an ELF program for this machine's processor architecture.
[[nodiscard]] bool isProgramForThisMachine(const std::string& path);

class PackageVerifier {
public:
    // `trustedPublicKeys`: raw 32-byte Ed25519 public keys, one or two.
    PackageVerifier(std::vector<std::string> trustedPublicKeys, std::string expectedBundleIdentifier);

    // Checks the extracted package at `folder`: the signature by a trusted key, the bundle
    // identifier, and that the folder holds exactly the files listed (no more, no fewer),
    // each with its digest and permission bits. Returns the manifest. The error's message
    // says what failed, in English.
    [[nodiscard]] platform::Result<SignedPackageManifest> verify(const std::string& folder) const;

    // Whether `signatureHex` is a valid signature of `bytes` by one of the trusted keys.
    [[nodiscard]] bool signatureIsTrusted(std::string_view bytes, std::string_view signatureHex) const;

private:
    std::vector<std::string> m_keys;
    std::string m_bundleIdentifier;
};

}  // namespace sorvi::updates
