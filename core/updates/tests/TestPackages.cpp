/*
 * Builds the packages that the update tests download or unpack. A test gathers entries in a
 * vector, signEntries appends a manifest of their digests together with its signature, and
 * writeArchive writes the vector out in its order. Signing therefore comes after the last intended
 * change to the entries and before writing; a later change leaves the manifest naming the old
 * bytes. The remaining helpers supply small contents and a tool manifest that fits them.
 */
#include "TestPackages.h"

#include <archive.h>
#include <archive_entry.h>
#include <elf.h>
#include <openssl/evp.h>

#include <cstring>
#include <stdexcept>

#include "platform/Sha256.h"

namespace sorvi::updates::testing {

SigningKey::SigningKey() {
    // Must start as null: EVP_PKEY_keygen then allocates the key itself.
    EVP_PKEY* key = nullptr;
    EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
    if (context == nullptr || EVP_PKEY_keygen_init(context) != 1 || EVP_PKEY_keygen(context, &key) != 1) {
        throw std::runtime_error("Ed25519 key generation");
    }
    EVP_PKEY_CTX_free(context);
    m_key = key;
}

SigningKey::~SigningKey() { EVP_PKEY_free(static_cast<EVP_PKEY*>(m_key)); }

std::string SigningKey::publicKey() const {
    std::string raw(32, '\0');
    // Goes in as the size of the buffer and comes back as the number of bytes written; a raw
    // Ed25519 public key has 32.
    size_t length = raw.size();
    EVP_PKEY_get_raw_public_key(static_cast<EVP_PKEY*>(m_key), reinterpret_cast<unsigned char*>(raw.data()), &length);
    return raw;
}

std::string SigningKey::signHex(const std::string& bytes) const {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    unsigned char signature[64];
    size_t length = sizeof signature;
    // No digest is named because Ed25519 does its own hashing; the whole message is then signed in
    // a single call.
    EVP_DigestSignInit(context, nullptr, nullptr, nullptr, static_cast<EVP_PKEY*>(m_key));
    EVP_DigestSign(context, signature, &length, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    EVP_MD_CTX_free(context);
    static const char* digits = "0123456789abcdef";
    std::string hex;
    for (size_t i = 0; i < length; ++i) {
        // High half first, so the byte 0xA7 becomes "a7" and 64 bytes become 128 digits.
        hex += digits[signature[i] >> 4];
        hex += digits[signature[i] & 15];
    }
    return hex;
}

void writeArchive(const std::string& path, const std::vector<ArchiveEntry>& entries, bool zip) {
    archive* writer = archive_write_new();
    if (zip) {
        archive_write_set_format_zip(writer);
    } else {
        // Writes plain ustar headers and adds pax records just for entries that do not fit them.
        archive_write_set_format_pax_restricted(writer);
    }
    if (archive_write_open_filename(writer, path.c_str()) != ARCHIVE_OK) throw std::runtime_error("archive open");
    for (const auto& item : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, item.name.c_str());
        archive_entry_set_perm(entry, item.mode);
        switch (item.type) {
            case EntryType::file:
                archive_entry_set_filetype(entry, AE_IFREG);
                // The size has to be known before the header is written, since the header precedes
                // the data in a tar.
                archive_entry_set_size(entry, static_cast<la_int64_t>(item.content.size()));
                break;
            case EntryType::folder: archive_entry_set_filetype(entry, AE_IFDIR); break;
            case EntryType::symlink:
                archive_entry_set_filetype(entry, AE_IFLNK);
                archive_entry_set_symlink(entry, item.content.c_str());
                break;
            // A hard link is a regular-file entry that names its target and carries no data of its
            // own.
            case EntryType::hardlink:
                archive_entry_set_filetype(entry, AE_IFREG);
                archive_entry_set_hardlink(entry, item.content.c_str());
                break;
        }
        archive_write_header(writer, entry);
        // For links, content was already used as the target, so it must not be written as data
        // too.
        if (item.type == EntryType::file) archive_write_data(writer, item.content.data(), item.content.size());
        archive_entry_free(entry);
    }
    archive_write_close(writer);
    archive_write_free(writer);
}

// The result is a bare 64-byte ELF header plus the tag. It has no segments to load, so it can be
// recognised as a program but not run.
std::string fakeProgram(const std::string& tag) {
    Elf64_Ehdr header{};
    std::memcpy(header.e_ident, ELFMAG, SELFMAG);
    header.e_ident[EI_CLASS] = ELFCLASS64;
    header.e_ident[EI_DATA] = ELFDATA2LSB;
    header.e_ident[EI_VERSION] = EV_CURRENT;
    // Position-independent executables have this type too, not just shared libraries.
    header.e_type = ET_DYN;
#if defined(__aarch64__)
    header.e_machine = EM_AARCH64;
#else
    header.e_machine = EM_X86_64;
#endif
    header.e_version = EV_CURRENT;
    return std::string(reinterpret_cast<const char*>(&header), sizeof header) + tag;
}

void signEntries(std::vector<ArchiveEntry>& entries, const SigningKey& key, const std::string& bundleIdentifier,
                 const std::string& version) {
    SignedPackageManifest manifest;
    manifest.bundleIdentifier = bundleIdentifier;
    manifest.version = version;
    // Folders and links are left out of the manifest. The manifest and signature entries are
    // appended after this loop, so they are not listed either.
    for (const auto& entry : entries) {
        if (entry.type != EntryType::file) continue;
        manifest.files.push_back({entry.name, platform::sha256Hex(entry.content), entry.mode});
    }
    // The signature covers these exact bytes, so the same string is both signed and packed.
    const std::string text = manifest.toJsonText();
    entries.push_back({std::string(kSignedManifestName), text, 0644, EntryType::file});
    entries.push_back({std::string(kSignatureName), key.signHex(text) + "\n", 0644, EntryType::file});
}

// The digests are taken from the contents given here; pass the same strings to toolPackageEntries
// to get a package that matches its manifest.
AgentToolsManifest toolManifest(const std::string& version, const std::string& build, const std::string& executable,
                                 const std::string& worker) {
    AgentToolsManifest manifest;
    manifest.productVersion = version;
    manifest.build = build;
    manifest.teamIdentifier = kTestTeam;
    manifest.executableSHA256 = platform::sha256Hex(executable);
    manifest.workerSHA256 = platform::sha256Hex(worker);
    return manifest;
}

// Does not compare the manifest with the programs, so a test can also build a package whose
// digests disagree.
std::vector<ArchiveEntry> toolPackageEntries(const AgentToolsManifest& manifest, const std::string& executable,
                                             const std::string& worker) {
    return {
        {"SorviAgentTools/", {}, 0755, EntryType::folder},
        {"SorviAgentTools/sorvi", executable, 0755, EntryType::file},
        {"SorviAgentTools/sorvi-scanner-worker", worker, 0755, EntryType::file},
        {"SorviAgentTools/manifest.json", manifest.toJsonText(), 0644, EntryType::file},
    };
}

}  // namespace sorvi::updates::testing
