#pragma once

#include <string>
#include <vector>

#include "core/updates/AgentToolsManifest.h"
#include "core/updates/SignedPackage.h"

namespace sorvi::updates::testing {

// An Ed25519 key pair made at run time; nothing is ever written to disk but signatures.
class SigningKey {
public:
    SigningKey();
    ~SigningKey();
    SigningKey(const SigningKey&) = delete;
    SigningKey& operator=(const SigningKey&) = delete;
    [[nodiscard]] std::string publicKey() const;                 // raw 32 bytes
    [[nodiscard]] std::string signHex(const std::string& bytes) const;  // 128 hex digits

private:
    void* m_key = nullptr;  // EVP_PKEY
};

enum class EntryType { file, folder, symlink, hardlink };

struct ArchiveEntry {
    std::string name;
    std::string content;  // file content, or a link's target
    unsigned mode = 0644;
    EntryType type = EntryType::file;
};

// Writes a tar archive (or zip) with exactly these entries.
void writeArchive(const std::string& path, const std::vector<ArchiveEntry>& entries, bool zip = false);

// The start of an ELF program for this machine followed by `tag`: enough to pass the
// architecture check, different bytes per tag.
[[nodiscard]] std::string fakeProgram(const std::string& tag);

// Adds the signed manifest (listing every file entry with its digest and mode) and its
// signature to `entries`.
void signEntries(std::vector<ArchiveEntry>& entries, const SigningKey& key, const std::string& bundleIdentifier,
                 const std::string& version);

inline constexpr const char* kTestTeam = "ABCDE12345";

// A valid manifest of the tool for the given programs.
[[nodiscard]] AgentToolsManifest toolManifest(const std::string& version, const std::string& build,
                                              const std::string& executable, const std::string& worker);

// The entries of a tool package (SorviAgentTools/sorvi, worker, manifest.json), unsigned.
[[nodiscard]] std::vector<ArchiveEntry> toolPackageEntries(const AgentToolsManifest& manifest,
                                                           const std::string& executable, const std::string& worker);

}  // namespace sorvi::updates::testing
