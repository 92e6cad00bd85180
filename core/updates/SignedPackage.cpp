/*
 * Unpacks a package archive into a private folder and checks an unpacked folder against a signed
 * manifest. extractPackageArchive only enforces names, entry types and size limits; whether the
 * content is genuine is decided by PackageVerifier::verify, which works on the folder afterwards.
 * verify checks the Ed25519 signature over the manifest's bytes first, and only then parses them
 * and compares the files on disk by name, SHA-256 digest and mode. ExtractedPackage owns the
 * unpacked folder and removes it when destroyed, so it must outlive every use of the files.
 */
#include "core/updates/SignedPackage.h"

#include <elf.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>

#include "platform/ArchiveLibrary.h"
#include "platform/ArchiveListing.h"
#include "platform/AtomicFile.h"
#include "platform/CryptoLibrary.h"
#include "platform/FileAccess.h"
#include "platform/Json.h"
#include "platform/Paths.h"
#include "platform/SafeFs.h"
#include "platform/Sha256.h"

namespace sorvi::updates {
namespace {

namespace fs = std::filesystem;
namespace json = platform::json;
using platform::Error;
using platform::Result;
using platform::Status;

constexpr std::size_t kSignedManifestLimit = 4 * 1024 * 1024;

Error packageError(std::string message, std::string path = {}) {
    return Error::make("verify package", std::move(message), std::move(path));
}

struct ArchiveReaderDeleter {
    // Borrowed, not owned: the call table must still be there when the reader is freed.
    const platform::ArchiveCalls* calls = nullptr;
    void operator()(archive* reader) const noexcept { calls->readFree(reader); }
};

// A plain relative name: no leading "/", no "." or ".." or empty components (a leading "./"
// and a trailing "/" are tolerated and dropped).
std::optional<std::string> safeEntryName(std::string_view name) {
    while (name.substr(0, 2) == "./") name.remove_prefix(2);
    while (!name.empty() && name.back() == '/') name.remove_suffix(1);
    // Checked after the stripping above, because ".//etc" only shows its leading slash once "./"
    // is gone. A bare "./" leaves nothing and is refused too.
    if (name.empty() || name.front() == '/') return std::nullopt;
    size_t start = 0;
    while (start <= name.size()) {
        const size_t slash = name.find('/', start);
        const std::string_view component = name.substr(start, slash == std::string_view::npos ? std::string_view::npos
                                                                                                : slash - start);
        // Looks at whole components, so "a..b" is a fine name while "a/../b" and "a//b" are
        // refused.
        if (component.empty() || component == "." || component == "..") return std::nullopt;
        // A NUL would end the name early in system calls, so the file opened would not be the one
        // checked.
        if (component.find('\0') != std::string_view::npos) return std::nullopt;
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return std::string(name);
}

// Gives an empty string for an odd length or any character that is not a hex digit, which
// signatureIsTrusted then refuses by its size check. Upper and lower case are both accepted: "4a"
// and "4A" give 4 * 16 + 10 = 74.
std::string hexDecode(std::string_view hex) {
    std::string bytes;
    if (hex.size() % 2 != 0) return {};
    auto value = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int high = value(hex[i]);
        const int low = value(hex[i + 1]);
        if (high < 0 || low < 0) return {};
        bytes.push_back(static_cast<char>(high * 16 + low));
    }
    return bytes;
}

// Failure goes unreported, since the callers are a destructor and a noexcept assignment that have
// no way to pass it on.
void removeFolderQuietly(const std::string& path) {
    auto located = platform::SafeFs::locateUnder(platform::parentPath(path), path);
    if (!located) return;
    // Best effort: the package's own private extraction folder, after its outcome was told.
    (void)platform::SafeFs::remove(located->parent.get(), located->name, located->stamp);
}

}  // namespace

ExtractedPackage& ExtractedPackage::operator=(ExtractedPackage&& other) noexcept {
    // Without this test a self-assignment would delete the folder and keep its path.
    if (this != &other) {
        if (!m_path.empty()) removeFolderQuietly(m_path);
        // Leaves the other object with an empty path, which means it owns nothing, so its
        // destructor does not remove the folder handed over here.
        m_path = std::exchange(other.m_path, {});
    }
    return *this;
}

ExtractedPackage::~ExtractedPackage() {
    if (!m_path.empty()) removeFolderQuietly(m_path);
}

// Stops at the first missing or mistyped field and returns that error. Paths and digests are taken
// as plain text here; verify judges the paths and compares the digests.
Result<SignedPackageManifest> SignedPackageManifest::fromJsonText(std::string_view text) {
    auto parsed = json::parseStrict(text);
    if (!parsed) return parsed.error();
    SignedPackageManifest manifest;
    auto bundle = json::readString(*parsed, "bundleIdentifier");
    if (!bundle) return bundle.error();
    auto version = json::readString(*parsed, "version");
    if (!version) return version.error();
    auto files = json::readArray(*parsed, "files");
    if (!files) return files.error();
    manifest.bundleIdentifier = std::move(bundle).value();
    manifest.version = std::move(version).value();
    for (const auto& entry : **files) {
        auto path = json::readString(entry, "path");
        if (!path) return path.error();
        auto digest = json::readString(entry, "sha256");
        if (!digest) return digest.error();
        auto mode = json::readInt64(entry, "mode");
        if (!mode) return mode.error();
        // Only bits within 0755 may be set: 0644 passes, while 0775 leaves 0020 and 04755 leaves
        // 04000. Extraction masks with the same value, so any mode accepted here can also be
        // produced there.
        if (*mode < 0 || (*mode & ~0755) != 0) return Error::make("read JSON", "mode out of range", "mode");
        manifest.files.push_back({std::move(path).value(), std::move(digest).value(), static_cast<unsigned>(*mode)});
    }
    return manifest;
}

std::string SignedPackageManifest::toJsonText() const {
    json::Json object = json::Json::object();
    object["bundleIdentifier"] = bundleIdentifier;
    object["version"] = version;
    json::Json list = json::Json::array();
    for (const auto& file : files) {
        // JSON has no octal numbers, so mode 0755 is written as 493.
        list.push_back(json::Json{{"path", file.path}, {"sha256", file.sha256}, {"mode", file.mode}});
    }
    object["files"] = std::move(list);
    auto text = json::writeCanonical(object);
    return text ? std::move(text).value() : std::string{};
}

Result<ExtractedPackage> extractPackageArchive(const std::string& archivePath, const std::string& parentFolder,
                                               std::string_view prefix, const ExtractionLimits& limits) {
    // The archive is opened before the folder is made, so a missing archive leaves nothing behind
    // to clean up.
    auto fd = platform::openRegularFileForReading(archivePath);
    if (!fd) return fd.error();
    auto folder = platform::makePrivateFolder(parentFolder, prefix);
    if (!folder) return folder.error();
    ExtractedPackage package(*folder);  // removes everything on any early return

    const Result<const platform::ArchiveCalls*> loaded = platform::archiveCalls();
    if (!loaded) return loaded.error();
    const platform::ArchiveCalls& calls = *loaded.value();
    // Declared after fd and package, so it is destroyed first: the reader is freed while its
    // descriptor is still open.
    std::unique_ptr<archive, ArchiveReaderDeleter> reader(calls.readNew(), ArchiveReaderDeleter{&calls});
    if (!reader) return packageError("could not read the archive", archivePath);
    // Only tar and zip, plain or compressed with gzip, xz or zstd, are switched on; another format
    // that libarchive knows is refused.
    calls.supportTar(reader.get());
    calls.supportZip(reader.get());
    calls.supportGzip(reader.get());
    calls.supportXz(reader.get());
    calls.supportZstd(reader.get());
    if (calls.openFd(reader.get(), fd->get(), 65536) != ARCHIVE_OK) {
        return packageError("the file is not a readable archive", archivePath);
    }
    std::set<std::string> seen;
    std::int64_t totalBytes = 0;
    std::size_t entries = 0;
    archive_entry* entry = nullptr;
    std::vector<char> block(65536);
    while (true) {
        const int status = calls.nextHeader(reader.get(), &entry);
        if (status == ARCHIVE_EOF) break;
        // Anything but a full success ends the extraction, so an entry that libarchive reads with
        // a mere warning is refused as well.
        if (status != ARCHIVE_OK) return packageError("the archive is damaged", archivePath);
        // Folders count too, and the test comes after the increment: with a limit of 3, the fourth
        // entry fails.
        if (++entries > limits.maxEntries) return packageError("the archive holds too many entries", archivePath);
        const char* rawName = calls.entryPathname(entry);
        auto name = safeEntryName(rawName != nullptr ? rawName : "");
        if (!name) {
            return packageError("the archive holds an entry with an unsafe name", rawName != nullptr ? rawName : "");
        }
        // Must come before anything is created for the entry. A hard link can carry the type of a
        // regular file, so the type check further down would not be enough.
        if (calls.entryHardlink(entry) != nullptr || calls.entrySymlink(entry) != nullptr) {
            return packageError("the archive holds a link", *name);
        }
        // Compares the cleaned names, so "./bin/sorvi" and "bin/sorvi" count as the same entry.
        // Without this a later entry would overwrite the earlier file, because the file is opened
        // with trunc.
        if (!seen.insert(*name).second) return packageError("the archive names an entry twice", *name);
        const std::string target = package.path() + "/" + *name;
        const auto type = calls.entryFiletype(entry);
        std::error_code code;
        if (type == AE_IFDIR) {
            // The folder may already exist because a file inside it came first; that is not an
            // error. The archive's mode for a folder is not applied.
            fs::create_directories(target, code);
            if (code) return Error::fromErrno(code.value(), "mkdir", target);
            continue;
        }
        if (type != AE_IFREG) return packageError("the archive holds something that is not a file or folder", *name);
        // An archive need not list the folders of its files, so they are made here.
        fs::create_directories(fs::path(target).parent_path(), code);
        if (code) return Error::fromErrno(code.value(), "mkdir", target);
        // Our own fresh folder holds no links (none are ever extracted), so these paths
        // stay inside it.
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        if (!out) return Error::make("create", "could not create the file", target);
        while (true) {
            const la_ssize_t count = calls.readData(reader.get(), block.data(), block.size());
            if (count < 0) return packageError("the archive is damaged", archivePath);
            if (count == 0) break;
            // Counts the bytes really unpacked, over all files together, and not the sizes the
            // archive claims. The test comes before the write: with a limit of 100 and 90 bytes
            // written, a block of 20 gives 110 and is never written.
            totalBytes += count;
            if (totalBytes > limits.maxTotalBytes) return packageError("the archive is larger than allowed", archivePath);
            out.write(block.data(), count);
            if (!out) return Error::make("write", "could not write the file", target);
        }
        // Closing writes out what the stream still buffers, so a full disk may show only here.
        out.close();
        if (!out) return Error::make("write", "could not write the file", target);
        // Drops group and other write as well as the set-id bits: 0775 and 04755 both become 0755,
        // 0666 becomes 0644. The mode is set outright after writing, so the umask has no say, and
        // verify can demand an exact match.
        const auto mode = static_cast<unsigned>(calls.entryPerm(entry)) & 0755U;
        fs::permissions(target, fs::perms(mode), fs::perm_options::replace, code);
        if (code) return Error::fromErrno(code.value(), "chmod", target);
    }
    // Ownership of the folder moves to the caller, and the local object is left with nothing to
    // remove.
    return package;
}

Result<std::string> fileSha256Hex(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return Error::make("open", "could not read the file", path);
    platform::Sha256 hash;
    std::vector<char> block(1 << 20);
    while (in) {
        in.read(block.data(), static_cast<std::streamsize>(block.size()));
        // The last read usually ends in a failed stream yet still delivers bytes, so the count
        // decides and not the stream state. A file of 2.5 MiB gives two full blocks and then half
        // of one.
        if (in.gcount() > 0) hash.update(std::string_view(block.data(), static_cast<size_t>(in.gcount())));
    }
    // Reaching the end sets the eof and fail bits, which is normal; only bad means a real read
    // error.
    if (in.bad()) return Error::make("read", "could not read the file", path);
    return hash.finishHex();
}

// Reads only the ELF header, so it tells format and processor, not whether the program can start.
// "This machine" is the architecture this code was built for.
bool isProgramForThisMachine(const std::string& path) {
#if defined(__x86_64__)
    constexpr std::uint16_t machine = EM_X86_64;
#elif defined(__aarch64__)
    constexpr std::uint16_t machine = EM_AARCH64;
#else
    constexpr std::uint16_t machine = EM_NONE;
#endif
    std::ifstream in(path, std::ios::binary);
    Elf64_Ehdr header{};
    // A file shorter than the header, or one that cannot be opened, ends here as not a program.
    if (!in.read(reinterpret_cast<char*>(&header), sizeof header)) return false;
    if (header.e_ident[EI_MAG0] != ELFMAG0 || header.e_ident[EI_MAG1] != ELFMAG1 || header.e_ident[EI_MAG2] != ELFMAG2 ||
        header.e_ident[EI_MAG3] != ELFMAG3) {
        return false;
    }
    if (header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != ELFDATA2LSB) return false;
    // Position-independent executables have type ET_DYN, like shared libraries, so both types must
    // pass.
    if (header.e_type != ET_EXEC && header.e_type != ET_DYN) return false;
    return header.e_machine == machine;
}

PackageVerifier::PackageVerifier(std::vector<std::string> trustedPublicKeys, std::string expectedBundleIdentifier)
    : m_keys(std::move(trustedPublicKeys)), m_bundleIdentifier(std::move(expectedBundleIdentifier)) {
    // Only the first two keys count. A key of the wrong length still takes up a place, since
    // lengths are looked at later, in signatureIsTrusted.
    if (m_keys.size() > 2) m_keys.resize(2);
}

// True as soon as one key accepts the signature. A key that cannot be used is skipped and does not
// end the search.
bool PackageVerifier::signatureIsTrusted(std::string_view bytes, std::string_view signatureHex) const {
    const std::string signature = hexDecode(signatureHex);
    // An Ed25519 signature is 64 bytes, so 128 hex digits; malformed hex arrives here as an empty
    // string and fails too.
    if (signature.size() != 64) return false;
    const Result<const platform::CryptoCalls*> loaded = platform::cryptoCalls();
    if (!loaded) return false;  // nothing can be checked, so nothing is trusted
    const platform::CryptoCalls& crypto = *loaded.value();
    for (const auto& key : m_keys) {
        // A raw Ed25519 public key is 32 bytes.
        if (key.size() != 32) continue;
        std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> publicKey(
            crypto.newRawPublicKey(EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                                   key.size()),
            crypto.publicKeyFree);
        if (!publicKey) continue;
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(crypto.contextNew(), crypto.contextFree);
        // No digest is named because Ed25519 does its own hashing; the message must therefore be
        // passed whole, in the single verify call below.
        if (!context || crypto.verifyInit(context.get(), nullptr, nullptr, nullptr, publicKey.get()) != 1) continue;
        // Only 1 means a match; 0 and negative results are failures, so a plain truth test would
        // accept errors.
        if (crypto.verify(context.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                             reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) == 1) {
            return true;
        }
    }
    return false;
}

Result<SignedPackageManifest> PackageVerifier::verify(const std::string& folder) const {
    const std::string manifestPath = folder + "/" + std::string(kSignedManifestName);
    const std::string signaturePath = folder + "/" + std::string(kSignatureName);
    auto manifestText = platform::readFileLimited(manifestPath, kSignedManifestLimit);
    if (!manifestText) return packageError("the package has no signed manifest", manifestPath);
    auto signatureText = platform::readFileLimited(signaturePath, 1024);
    if (!signatureText) return packageError("the package is not signed", signaturePath);
    // hexDecode refuses line breaks, so those at the end of the file are removed first.
    std::string signature = *signatureText;
    while (!signature.empty() && (signature.back() == '\n' || signature.back() == '\r')) signature.pop_back();
    // The signature covers the exact bytes of the file, so reformatting the manifest invalidates
    // it. Nothing in the text is interpreted before this check.
    if (!signatureIsTrusted(*manifestText, signature)) {
        return packageError("the package's signature is not from a trusted key");
    }
    // Parses the same buffer whose signature was checked. Reading the file again here could pick
    // up different content.
    auto manifest = SignedPackageManifest::fromJsonText(*manifestText);
    if (!manifest) return packageError("the signed manifest cannot be read: " + manifest.error().describe());
    if (manifest->bundleIdentifier != m_bundleIdentifier) {
        return packageError("the package is for " + manifest->bundleIdentifier + ", not " + m_bundleIdentifier);
    }
    // Points into manifest->files, so that list must not change while the map is in use.
    std::map<std::string, const SignedPackageFile*> listed;
    for (const auto& file : manifest->files) {
        auto name = safeEntryName(file.path);
        // The name must already be in clean form, because the walk looks up names like "bin/sorvi"
        // and would never find "./bin/sorvi". The manifest and signature cannot be listed either:
        // the walk skips them, so the final count would fall short.
        if (!name || *name != file.path || file.path == kSignedManifestName || file.path == kSignatureName) {
            return packageError("the signed manifest lists an unsafe name", file.path);
        }
        if (!listed.emplace(file.path, &file).second) return packageError("the signed manifest lists a file twice", file.path);
    }
    std::size_t found = 0;
    std::error_code code;
    for (fs::recursive_directory_iterator it(folder, fs::directory_options::none, code), end; !code && it != end;
         it.increment(code)) {
        const auto status = it->symlink_status(code);
        if (code) break;
        const std::string relative = fs::relative(it->path(), folder).generic_string();
        // Folders are not part of the manifest; only what they hold is compared.
        if (status.type() == fs::file_type::directory) continue;
        if (relative == kSignedManifestName || relative == kSignatureName) continue;
        if (status.type() != fs::file_type::regular) return packageError("the package holds an unexpected entry", relative);
        auto listedFile = listed.find(relative);
        if (listedFile == listed.end()) return packageError("the package holds a file its manifest does not list", relative);
        auto digest = fileSha256Hex(it->path().string());
        if (!digest) return digest.error();
        // Compared as text, so the manifest must write its digests in the same letter case as
        // fileSha256Hex.
        if (*digest != listedFile->second->sha256) {
            return packageError("a file of the package does not match its signed digest", relative);
        }
        // Every mode bit counts: a set-user-id or set-group-id file is never signed (signed modes
        // stay within 0755), so one found here was not the package's.
        const auto mode = static_cast<unsigned>(status.permissions()) & 07777U;
        if ((mode & 06000U) != 0) {
            return packageError("a file of the package is set-user-id or set-group-id", relative);
        }
        // An exact match is needed, not just a mode that is no wider: 0744 fails where 0755 was
        // signed.
        if (mode != listedFile->second->mode) {
            return packageError("a file of the package does not have its signed permissions", relative);
        }
        ++found;
    }
    // An error also ends the walk early, so it must be reported before the count, which would
    // otherwise blame a missing file.
    if (code) return Error::fromErrno(code.value(), "list", folder);
    // Names are unique in the map and each file found was looked up there, so equal counts mean
    // that nothing is missing. With three files listed and two on disk, found is 2 and the package
    // is refused.
    if (found != listed.size()) return packageError("a file listed in the signed manifest is missing");
    return manifest;
}

}  // namespace sorvi::updates
