#include "platform/Trash.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <unordered_map>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/DirStream.h"
#include "platform/Paths.h"
#include "platform/SafeFs.h"
#include "platform/UniqueFd.h"
#include "platform/WriteAll.h"

namespace sorvi::platform {

namespace {

constexpr std::string_view kInfoSuffix = ".trashinfo";
constexpr std::size_t kMaxNameBytes = NAME_MAX;
constexpr std::size_t kMaxInfoBytes = 64 * 1024;
constexpr int kMaxNameAttempts = 10000;

// The folders the opening of a volume's trash made, kept so that a move that then fails can take
// them back (empty folders only: whatever another trasher put in meanwhile keeps them).
struct MadeFolders {
    UniqueFd parent;   // the folder the trash folder was made in, when it was
    std::string name;  // the trash folder's name in `parent`; "" when it was there already
    UniqueFd root;     // the trash folder
    bool files = false;
    bool info = false;
};

struct OpenTrash {
    std::string root;
    std::string topdir;  // empty for the home trash
    UniqueFd files;
    UniqueFd info;
    // Per entry name, the first attempt (candidateName) not yet found taken in this trash while
    // it stayed open. Names are tried in order, so a batch that moves many entries of one name
    // (every project's node_modules) starts where the previous one ended instead of trying every
    // taken name again; a name freed meanwhile is merely not reused.
    std::unordered_map<std::string, int> firstFreeAttempt;
    // What was made to open this trash, until an entry moves into it.
    std::optional<MadeFolders> made;
};

// Removes the trash folders `made` holds, the deepest first, each only while it is empty.
void takeBack(MadeFolders& made) {
    if (made.files) ::unlinkat(made.root.get(), "files", AT_REMOVEDIR);
    if (made.info) ::unlinkat(made.root.get(), "info", AT_REMOVEDIR);
    if (!made.name.empty() && made.parent) ::unlinkat(made.parent.get(), made.name.c_str(), AT_REMOVEDIR);
}

void takeBackMadeFolders(OpenTrash& trash) {
    if (!trash.made) return;
    takeBack(*trash.made);
    trash.made.reset();
}

Error errnoError(std::string operation, std::string path) {
    return Error::fromErrno(errno, std::move(operation), std::move(path));
}

Result<UniqueFd> openFolder(const std::string& path, int extraFlags = 0) {
    const int fd = ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC | extraFlags);
    if (fd < 0) return errnoError("open", path);
    return UniqueFd(fd);
}

// Opens (creating with `mode` when missing) the folder `name` inside `dirFd`. The folder must be
// a real folder: a symbolic link in its place is refused.
// `made`, when given, tells whether it was made now.
Result<UniqueFd> ensureFolderAt(int dirFd, const std::string& name, mode_t mode, const std::string& shownPath,
                                bool* made = nullptr) {
    const bool madeNow = ::mkdirat(dirFd, name.c_str(), mode) == 0;
    if (!madeNow && errno != EEXIST) return errnoError("mkdirat", shownPath);
    if (made != nullptr) *made = madeNow;
    const int fd = ::openat(dirFd, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errnoError("openat", shownPath);
    return UniqueFd(fd);
}

// mkdir -p with mode 0700 for the folders it creates (the base-directory rules ask for 0700).
Status ensurePath(const std::string& path) {
    const std::string standard = standardizePath(path);
    if (standard.empty()) return Error::make("trash", "not an absolute path", path);
    std::string current;
    std::size_t position = 1;
    while (position <= standard.size()) {
        const std::size_t end = std::min(standard.find('/', position), standard.size());
        current = standard.substr(0, end);
        position = end + 1;
        if (current.empty()) continue;
        if (::mkdir(current.c_str(), 0700) != 0 && errno != EEXIST) return errnoError("mkdir", current);
    }
    return {};
}

std::string formatLocalTime(std::time_t when) {
    std::tm local{};
    ::localtime_r(&when, &local);
    std::array<char, 32> buffer{};
    const std::size_t length = std::strftime(buffer.data(), buffer.size(), "%Y-%m-%dT%H:%M:%S", &local);
    return std::string(buffer.data(), length);
}

bool isUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.' || c == '~';
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Cuts `text` to at most `limit` bytes without splitting a UTF-8 sequence.
std::string cutUtf8(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return std::string(text);
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return std::string(text.substr(0, end));
}

// The name to try for the attempt-th time: the item's own name first, then "stem.N.ext"
// ("stem.N" when the name has no extension, a leading dot not counting as one), cut so
// that NAME.trashinfo still fits in one file-name component.
std::string candidateName(const std::string& name, int attempt) {
    const std::size_t limit = kMaxNameBytes - kInfoSuffix.size();
    if (attempt == 1) return cutUtf8(name, limit);
    std::string stem = name;
    std::string extension;
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0 && name.size() - dot <= 16) {
        stem = name.substr(0, dot);
        extension = name.substr(dot);
    }
    // Appended piece by piece: GCC 12 at -O3 misreads `"." + std::string` (an insert at the
    // front) as an overlapping copy and warns (-Wrestrict).
    std::string suffix(1, '.');
    suffix += std::to_string(attempt);
    suffix += extension;
    std::string candidate = cutUtf8(stem, suffix.size() >= limit ? limit - 8 : limit - suffix.size());
    if (suffix.size() >= limit) {
        candidate += '.';
        candidate += std::to_string(attempt);
    } else {
        candidate += suffix;
    }
    return candidate;
}

Result<std::string> readSmallFileAt(int dirFd, const std::string& name, const std::string& shownPath) {
    UniqueFd fd(::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd) return errnoError("openat", shownPath);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return errnoError("fstat", shownPath);
    if (!S_ISREG(st.st_mode)) return Error::make("read", "not a regular file", shownPath);
    if (st.st_size > static_cast<off_t>(kMaxInfoBytes)) return Error::make("read", "record too large", shownPath);
    std::string text;
    std::array<char, 4096> buffer{};
    for (;;) {
        const ssize_t got = ::read(fd.get(), buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) continue;
            return errnoError("read", shownPath);
        }
        if (got == 0) break;
        text.append(buffer.data(), static_cast<std::size_t>(got));
        if (text.size() > kMaxInfoBytes) return Error::make("read", "record too large", shownPath);
    }
    return text;
}

Result<std::string> defaultVolumeTopdir(const std::string& folder) {
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(folder.c_str(), nullptr), &std::free);
    if (!resolved) return errnoError("realpath", folder);
    std::string current = resolved.get();
    struct stat st {};
    if (::stat(current.c_str(), &st) != 0) return errnoError("stat", current);
    const dev_t device = st.st_dev;
    while (current != "/") {
        const std::string parent = parentPath(current);
        struct stat parentStat {};
        if (::stat(parent.c_str(), &parentStat) != 0 || parentStat.st_dev != device) break;
        current = parent;
    }
    return current;
}

std::string uidText(uid_t uid) { return std::to_string(static_cast<unsigned long long>(uid)); }

}  // namespace

bool isNoVolumeTrash(const Error& error) { return error.operation == kNoVolumeTrashOperation; }

std::string TrashedItem::trashedPath() const { return trashRoot + "/files/" + name; }
std::string TrashedItem::infoPath() const { return trashRoot + "/info/" + name + std::string(kInfoSuffix); }

Result<FreedesktopTrashOptions> FreedesktopTrashOptions::forCurrentUser() {
    auto folders = UserFolders::fromEnvironment(processEnvironment());
    if (!folders) return folders.error();
    FreedesktopTrashOptions options;
    options.dataHome = folders->dataHome;
    options.uid = ::getuid();
    return options;
}

std::string encodeTrashPath(std::string_view path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(path.size());
    for (const char ch : path) {
        const auto c = static_cast<unsigned char>(ch);
        if (isUnreserved(c) || c == '/') {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

Result<std::string> decodeTrashPath(std::string_view encoded) {
    std::string out;
    out.reserve(encoded.size());
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        if (encoded[i] != '%') {
            out += encoded[i];
            continue;
        }
        if (i + 2 >= encoded.size()) return Error::make("decode", "truncated escape in trash path");
        const int high = hexValue(encoded[i + 1]);
        const int low = hexValue(encoded[i + 2]);
        if (high < 0 || low < 0) return Error::make("decode", "malformed escape in trash path");
        const char decoded = static_cast<char>((high << 4) | low);
        if (decoded == '\0') return Error::make("decode", "NUL byte in trash path");
        out += decoded;
        i += 2;
    }
    return out;
}

std::string makeTrashInfo(std::string_view pathForRecord, std::time_t when) {
    return "[Trash Info]\nPath=" + encodeTrashPath(pathForRecord) + "\nDeletionDate=" + formatLocalTime(when) + "\n";
}

Result<TrashInfoRecord> parseTrashInfo(std::string_view text) {
    TrashInfoRecord record;
    bool inGroup = false;
    bool sawHeader = false;
    bool sawPath = false;
    std::size_t position = 0;
    while (position <= text.size()) {
        const std::size_t end = std::min(text.find('\n', position), text.size());
        std::string_view line = text.substr(position, end - position);
        position = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') {
            if (end == text.size()) break;
            continue;
        }
        if (line.front() == '[') {
            inGroup = line == "[Trash Info]";
            sawHeader = sawHeader || inGroup;
        } else if (inGroup) {
            const std::size_t equals = line.find('=');
            if (equals != std::string_view::npos) {
                const std::string_view key = line.substr(0, equals);
                const std::string_view value = line.substr(equals + 1);
                if (key == "Path" && !sawPath) {
                    auto decoded = decodeTrashPath(value);
                    if (!decoded) return decoded.error();
                    record.path = std::move(decoded.value());
                    sawPath = true;
                } else if (key == "DeletionDate" && record.deletionDate.empty()) {
                    record.deletionDate = std::string(value);
                }
            }
        }
        if (end == text.size()) break;
    }
    if (!sawHeader) return Error::make("parse", "no [Trash Info] group");
    if (!sawPath || record.path.empty()) return Error::make("parse", "no Path= line");
    return record;
}

FreedesktopTrash::FreedesktopTrash(FreedesktopTrashOptions options) : m_options(std::move(options)) {}

std::string FreedesktopTrash::homeTrashRoot() const { return standardizePath(m_options.dataHome) + "/Trash"; }

namespace {

// Opens files/ and info/ inside the opened trash root `rootFd`, creating them when missing.
// `made` holds what was made before (the root itself, when it was); what is made here is added.
// A volume's trash (`topdir` given) keeps the record, for a failed move to take back.
Result<OpenTrash> openTrashParts(UniqueFd rootFd, std::string root, std::string topdir, MadeFolders made = {}) {
    auto files = ensureFolderAt(rootFd.get(), "files", 0700, root + "/files", &made.files);
    if (!files) {
        made.root = std::move(rootFd);
        takeBack(made);
        return files.error();
    }
    auto info = ensureFolderAt(rootFd.get(), "info", 0700, root + "/info", &made.info);
    made.root = std::move(rootFd);
    if (!info) {
        takeBack(made);
        return info.error();
    }
    OpenTrash trash{std::move(root), std::move(topdir), std::move(files.value()), std::move(info.value()), {}, {}};
    if (!trash.topdir.empty() && (made.files || made.info || !made.name.empty())) trash.made = std::move(made);
    return trash;
}

Result<OpenTrash> openHomeTrash(const std::string& dataHome, const std::string& root) {
    if (auto made = ensurePath(dataHome); !made) return made.error();
    auto dataFd = openFolder(standardizePath(dataHome));
    if (!dataFd) return dataFd.error();
    if (::mkdirat(dataFd->get(), "Trash", 0700) != 0 && errno != EEXIST) return errnoError("mkdirat", root);
    // The home trash belongs to the user's own configuration: a linked Trash folder is honoured.
    auto rootFd = openFolder(root);
    if (!rootFd) return rootFd.error();
    return openTrashParts(std::move(rootFd).value(), root, {});
}

// $topdir/.Trash when it is a real sticky folder (never through a link), opened O_PATH; none
// otherwise.
std::optional<UniqueFd> openSharedTrash(int topFd) {
    struct stat shared {};
    if (::fstatat(topFd, ".Trash", &shared, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(shared.st_mode) ||
        (shared.st_mode & S_ISVTX) == 0) {
        return std::nullopt;
    }
    const int sharedFd = ::openat(topFd, ".Trash", O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (sharedFd < 0) return std::nullopt;
    return UniqueFd(sharedFd);
}

// $topdir/.Trash/$uid when $topdir/.Trash is a real sticky folder, else $topdir/.Trash-$uid.
Result<OpenTrash> openVolumeTrash(const std::string& topdir, uid_t uid) {
    auto topFd = openFolder(topdir);
    if (!topFd) return topFd.error();
    const std::string uidName = uidText(uid);

    if (const auto sharedOwner = openSharedTrash(topFd->get())) {
        const int sharedFd = sharedOwner->get();
        const std::string root = topdir + "/.Trash/" + uidName;
        const bool madeNow = ::mkdirat(sharedFd, uidName.c_str(), 0700) == 0;
        if (madeNow || errno == EEXIST) {
            struct stat own {};
            if (::fstatat(sharedFd, uidName.c_str(), &own, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(own.st_mode) &&
                own.st_uid == uid) {
                auto rootFd = ensureFolderAt(sharedFd, uidName, 0700, root);
                if (rootFd) {
                    MadeFolders made;
                    if (madeNow) {
                        made.parent = UniqueFd(::fcntl(sharedFd, F_DUPFD_CLOEXEC, 0));
                        made.name = uidName;
                    }
                    return openTrashParts(std::move(rootFd).value(), root, topdir, std::move(made));
                }
            }
            // A folder made here that cannot serve goes again.
            if (madeNow) ::unlinkat(sharedFd, uidName.c_str(), AT_REMOVEDIR);
        }
        // Otherwise the shared folder cannot hold our trash; the per-user folder below is used.
    }

    // From here on, a failure means that this volume has no Trash for this user: its top folder
    // lets no per-user folder be made (another user's, or read-only), or the one there is not
    // a safe folder of the user's. The error says so, with the system's cause.
    const std::string name = ".Trash-" + uidName;
    const std::string root = topdir + "/" + name;
    const auto noTrash = [&root](int code, std::string message = {}) {
        return Error{code, std::string(kNoVolumeTrashOperation), root, std::move(message)};
    };
    const bool madeNow = ::mkdirat(topFd->get(), name.c_str(), 0700) == 0;
    if (!madeNow && errno != EEXIST) return noTrash(errno);
    // A folder made here that turns out unfit (a share that shows it as another user's, or open
    // to others) goes again, so that no empty trash folder is left behind on the volume.
    const auto unfit = [&](Error error) {
        if (madeNow) ::unlinkat(topFd->get(), name.c_str(), AT_REMOVEDIR);
        return error;
    };
    struct stat own {};
    if (::fstatat(topFd->get(), name.c_str(), &own, AT_SYMLINK_NOFOLLOW) != 0) return unfit(noTrash(errno));
    if (!S_ISDIR(own.st_mode)) return noTrash(ENOTDIR, "is not a real folder");
    if (own.st_uid != uid) return unfit(noTrash(EPERM, "belongs to another user"));
    if ((own.st_mode & 077) != 0) return unfit(noTrash(EPERM, "is open to other users"));
    auto rootFd = ensureFolderAt(topFd->get(), name, 0700, root);
    if (!rootFd) return unfit(noTrash(rootFd.error().code));
    MadeFolders made;
    if (madeNow) {
        made.parent = std::move(topFd).value();
        made.name = name;
    }
    return openTrashParts(std::move(rootFd).value(), root, topdir, std::move(made));
}

// Whether the effective user may make an entry in the open folder `folderFd` (an O_PATH
// handle is enough): write and search access on a writable file system.
bool mayMakeIn(int folderFd) { return ::faccessat(folderFd, ".", W_OK | X_OK, AT_EACCESS) == 0; }

}  // namespace

bool volumeOffersTrash(const std::string& topdir, uid_t uid) {
    auto topFd = openFolder(topdir);
    if (!topFd) return true;
    const std::string uidName = uidText(uid);

    // The shared folder, as openVolumeTrash takes it up.
    if (const auto sharedOwner = openSharedTrash(topFd->get())) {
        const int sharedFd = sharedOwner->get();
        struct stat own {};
        if (::fstatat(sharedFd, uidName.c_str(), &own, AT_SYMLINK_NOFOLLOW) == 0) {
            if (S_ISDIR(own.st_mode) && own.st_uid == uid) return true;
        } else if (errno == ENOENT) {
            if (mayMakeIn(sharedFd)) return true;
        }
    }

    // The per-user folder: it is there and safe, or the top folder lets the user make it.
    struct stat own {};
    if (::fstatat(topFd->get(), (".Trash-" + uidName).c_str(), &own, AT_SYMLINK_NOFOLLOW) == 0) {
        return S_ISDIR(own.st_mode) && own.st_uid == uid && (own.st_mode & 077) == 0;
    }
    if (errno != ENOENT) return false;
    return mayMakeIn(topFd->get());
}

namespace {

// The device of the home trash, or of its nearest existing ancestor while it does not exist.
std::optional<std::uint64_t> homeTrashDevice(const std::string& homeRoot) {
    std::string current = homeRoot;
    while (!current.empty()) {
        struct stat st {};
        if (::stat(current.c_str(), &st) == 0) return static_cast<std::uint64_t>(st.st_dev);
        if (current == "/") break;
        current = parentPath(current);
    }
    return std::nullopt;
}

// Items of the home trash's file system go to the home trash and nowhere else (a failure to
// open it is reported, never answered with a trash folder at the top of that file system);
// items of any other file system go to that file system's trash.
Result<OpenTrash> chooseTrash(const FreedesktopTrashOptions& options, const std::string& homeRoot,
                              const std::string& folder, std::uint64_t itemDevice) {
    if (const auto homeDevice = homeTrashDevice(homeRoot); homeDevice && *homeDevice == itemDevice) {
        auto home = openHomeTrash(options.dataHome, homeRoot);
        if (!home) return home.error();
        struct stat st {};
        if (::fstat(home->files.get(), &st) != 0) return errnoError("fstat", homeRoot + "/files");
        if (static_cast<std::uint64_t>(st.st_dev) != itemDevice) {
            return Error::make("trash", "the home trash is on another volume; items are never copied between volumes",
                               homeRoot);
        }
        return home;
    }
    // An item on the data home's own file system belongs in the home trash. When that trash
    // is linked to another volume it cannot take the item, and a per-volume trash here would
    // hold it where the home trash's listing never shows it: refuse instead.
    if (const auto dataDevice = homeTrashDevice(standardizePath(options.dataHome));
        dataDevice && *dataDevice == itemDevice) {
        return Error::make("trash", "the home trash is on another volume; items are never copied between volumes",
                           homeRoot);
    }
    auto topdir = options.volumeTopdir ? options.volumeTopdir(folder) : defaultVolumeTopdir(folder);
    if (!topdir) return topdir.error();
    auto volume = openVolumeTrash(standardizePath(topdir.value()), options.uid);
    if (!volume) return volume.error();
    struct stat st {};
    if (::fstat(volume->files.get(), &st) != 0) return errnoError("fstat", volume->root + "/files");
    if (static_cast<std::uint64_t>(st.st_dev) != itemDevice) {
        takeBackMadeFolders(volume.value());
        return Error::make("trash", "no trash folder on the item's volume; items are never copied between volumes",
                           folder);
    }
    return volume;
}

std::string resolvedFolder(int folderFd, const std::string& fallback) {
    std::array<char, PATH_MAX> buffer{};
    const std::string link = "/proc/self/fd/" + std::to_string(folderFd);
    const ssize_t length = ::readlink(link.c_str(), buffer.data(), buffer.size() - 1);
    if (length <= 0) return fallback;
    return std::string(buffer.data(), static_cast<std::size_t>(length));
}

}  // namespace

Result<std::string> FreedesktopTrash::trashRootForFolder(const std::string& folder) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) return errnoError("stat", folder);
    auto trash = chooseTrash(m_options, homeTrashRoot(), standardizePath(folder), static_cast<std::uint64_t>(st.st_dev));
    if (!trash) return trash.error();
    return trash->root;
}

bool FreedesktopTrash::offersTrashForFolder(const std::string& folder) const {
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) return true;
    const auto itemDevice = static_cast<std::uint64_t>(st.st_dev);
    // The file systems chooseTrash sends to the home trash (or refuses for another cause).
    for (const std::string& homeSide : {homeTrashRoot(), standardizePath(m_options.dataHome)}) {
        if (const auto device = homeTrashDevice(homeSide); device && *device == itemDevice) return true;
    }
    auto topdir = m_options.volumeTopdir ? m_options.volumeTopdir(folder) : defaultVolumeTopdir(folder);
    if (!topdir) return true;
    return volumeOffersTrash(standardizePath(topdir.value()), m_options.uid);
}

Result<TrashedItem> FreedesktopTrash::moveToTrash(std::string_view path, std::optional<TrashExpectedIdentity> expected) {
    const std::string standard = standardizePath(path);
    if (standard.empty() || standard == "/") return Error{EINVAL, "trash", std::string(path), "not the path of an entry"};
    // The item's own folder must be a real folder; links above it are followed as the caller chose.
    auto folderFd = SafeFs::openRoot(parentPath(standard));
    if (!folderFd) return folderFd.error();
    const std::string name = lastComponent(standard);
    auto stamped = SafeFs::statEntry(folderFd->get(), name);
    if (!stamped) return stamped.error();
    if (expected && (expected->device != stamped->device || expected->inode != stamped->inode)) {
        return Error{ESTALE, "trash", standard, "the item was replaced since it was checked"};
    }
    return moveEntryToTrash(folderFd->get(), name, stamped.value(), standard);
}

namespace {

// The trash folders an entry of `folder` on `device` goes to, opened; the pointer stays valid
// until the entry has been moved.
using TrashChooser = std::function<Result<OpenTrash*>(const std::string& folder, std::uint64_t device)>;

Result<TrashedItem> moveIntoOpenTrash(const FreedesktopTrashOptions& options, int parentFd, const std::string& name,
                                      const FileStamp& before, const std::string& standard, OpenTrash* trash);

Result<TrashedItem> moveIntoTrash(const FreedesktopTrashOptions& options, int parentFd, std::string_view entryName,
                                  const FileStamp& before, std::string_view originalPath, const TrashChooser& choose) {
    const std::string standard = standardizePath(originalPath);
    const std::string name(entryName);
    if (standard.empty() || standard == "/" || lastComponent(standard) != name) {
        return Error{EINVAL, "trash", std::string(originalPath), "not the path of an entry"};
    }
    const std::string folder = parentPath(standard);
    // The caller located the entry and checked it against `before` just now; the move below
    // checks it again on the handle right before the rename and undoes the record when it no
    // longer matches. A third read here would only refuse sooner.

    auto chosen = choose(folder, before.device);
    if (!chosen) return chosen.error();
    OpenTrash* trash = chosen.value();
    auto moved = moveIntoOpenTrash(options, parentFd, name, before, standard, trash);
    // Trash folders made for this entry go again when it did not move into them.
    if (moved) {
        trash->made.reset();
    } else {
        takeBackMadeFolders(*trash);
    }
    return moved;
}

// The move of moveIntoTrash into the trash chosen for the entry.
Result<TrashedItem> moveIntoOpenTrash(const FreedesktopTrashOptions& options, int parentFd, const std::string& name,
                                      const FileStamp& before, const std::string& standard, OpenTrash* trash) {
    const std::string folder = parentPath(standard);
    if (isWithin(trash->root, standard) || isWithin(standard, trash->root)) {
        return Error{EINVAL, "trash", standard, "the item lies in its Trash or holds it"};
    }

    // The home trash records absolute paths; a volume's trash records paths relative to the
    // volume's top folder, so that the volume can be mounted elsewhere.
    std::string recordPath = standard;
    if (!trash->topdir.empty()) {
        const std::string resolved = resolvedFolder(parentFd, folder);
        const std::string resolvedItem = resolved == "/" ? "/" + name : resolved + "/" + name;
        if (isStrictlyWithin(resolvedItem, trash->topdir)) {
            recordPath = trash->topdir == "/" ? resolvedItem.substr(1) : resolvedItem.substr(trash->topdir.size() + 1);
        }
    }
    const std::time_t now = options.now ? options.now() : std::time(nullptr);
    const std::string record = makeTrashInfo(recordPath, now);

    int& firstFree = trash->firstFreeAttempt.try_emplace(name, 1).first->second;
    for (int attempt = firstFree; attempt <= kMaxNameAttempts; firstFree = ++attempt) {
        const std::string candidate = candidateName(name, attempt);
        const std::string infoName = candidate + std::string(kInfoSuffix);
        const std::string infoShown = trash->root + "/info/" + infoName;
        UniqueFd infoFd(::openat(trash->info.get(), infoName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                 0600));
        if (!infoFd) {
            if (errno == EEXIST) continue;
            return errnoError("openat", infoShown);
        }
        // The record is written whole before the item moves, but not forced to disk: the Trash
        // format asks only that it exist first (O_EXCL reserves the name), and tolerates a crash
        // in between (a record without its item, or an item whose record is incomplete, which
        // readers skip). The item itself is only renamed, its data never rewritten, so nothing
        // of it can be lost; an fsync per item cost milliseconds each, half a minute per 10,000.
        Status written = writeAll(infoFd.get(), record, infoShown);
        if (written && ::close(infoFd.release()) != 0) written = errnoError("close", infoShown);
        infoFd.reset();
        if (!written) {
            // Best effort: the record we just made, after the failure returned below (a record
            // without its item is skipped by every listing).
            ::unlinkat(trash->info.get(), infoName.c_str(), 0);
            return written.error();
        }

        // Checked again on the handle, renamed without replacing anything, stamped again at its
        // new place. The record just made reserves the name in files/: where the file system
        // cannot rename without replacing (a FUSE share), the item is renamed plainly once no
        // entry of that name is found there (a stray one is never replaced: the next name is tried).
        if (options.reserved) options.reserved(trash->root, candidate);
        const Status moved = SafeFs::moveToReservedName(parentFd, name, before, trash->files.get(), candidate);
        if (!moved) {
            // Best effort, as above: the item did not move, its new record goes.
            ::unlinkat(trash->info.get(), infoName.c_str(), 0);
            const int code = moved.error().code;
            if (code == EEXIST) continue;  // files/ holds a stray entry of that name
            if (code == EXDEV) {
                return Error{EXDEV, "renameat2", standard,
                             "the item is on another volume than its trash; items are never copied between volumes"};
            }
            // A link found under the name where the checked object was is a changed item too.
            if (code == ELOOP) return Error{ESTALE, "trash", standard, "the item changed since it was checked"};
            if (code == ESTALE) return Error{ESTALE, "trash", standard, "the item changed while it was being moved"};
            return moved.error();
        }

        firstFree = attempt + 1;
        TrashedItem item;
        item.trashRoot = trash->root;
        item.name = candidate;
        item.originalPath = standard;
        item.deletionDate = parseTrashInfo(record).value().deletionDate;
        item.device = before.device;
        item.inode = before.inode;
        return item;
    }
    return Error::make("trash", "no free name in the trash", standard);
}

struct TrashFolderId {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};

Result<TrashFolderId> trashFolderId(int fd, const std::string& shownPath) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return errnoError("fstat", shownPath);
    return TrashFolderId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

// True while `path` (its last component not followed) is still the folder `id`.
bool isTrashFolderAt(const std::string& path, const TrashFolderId& id) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && static_cast<std::uint64_t>(st.st_dev) == id.device &&
           static_cast<std::uint64_t>(st.st_ino) == id.inode;
}

// The trash folders a batch holds: for the home trash, those of every item on `device`; for a
// volume's trash, those of the items of one folder (a volume mounted in several places has a
// top folder, and so a trash, per place).
struct HeldTrash {
    OpenTrash trash;
    std::uint64_t device = 0;
    std::string folder;
    TrashFolderId files;
    TrashFolderId info;
};

class FreedesktopTrashBatch final : public TrashBatch {
public:
    FreedesktopTrashBatch(FreedesktopTrashOptions options, std::string homeRoot)
        : m_options(std::move(options)), m_homeRoot(std::move(homeRoot)) {}

    Result<TrashedItem> moveEntryToTrash(int parentFd, std::string_view name, const FileStamp& expected,
                                         std::string_view originalPath) override {
        return moveIntoTrash(m_options, parentFd, name, expected, originalPath,
                             [this](const std::string& folder, std::uint64_t device) { return held(folder, device); });
    }

private:
    // The held trash for the entry, while files/ and info/ are still the folders at their paths
    // (emptying a trash by removing those folders, or moving them, must not leave entries in a
    // folder no listing shows); else chosen and opened again, as for a single entry.
    Result<OpenTrash*> held(const std::string& folder, std::uint64_t device) {
        for (auto it = m_held.begin(); it != m_held.end(); ++it) {
            HeldTrash& held = **it;
            if (held.device != device || (!held.trash.topdir.empty() && held.folder != folder)) continue;
            if (isTrashFolderAt(held.trash.root + "/files", held.files) &&
                isTrashFolderAt(held.trash.root + "/info", held.info)) {
                return &held.trash;
            }
            m_held.erase(it);
            break;
        }
        auto chosen = chooseTrash(m_options, m_homeRoot, folder, device);
        if (!chosen) return chosen.error();
        auto files = trashFolderId(chosen->files.get(), chosen->root + "/files");
        if (!files) return files.error();
        auto info = trashFolderId(chosen->info.get(), chosen->root + "/info");
        if (!info) return info.error();
        m_held.push_back(std::make_unique<HeldTrash>(
            HeldTrash{std::move(chosen).value(), device, folder, files.value(), info.value()}));
        return &m_held.back()->trash;
    }

    FreedesktopTrashOptions m_options;
    std::string m_homeRoot;
    std::vector<std::unique_ptr<HeldTrash>> m_held;
};

// Sends each entry through Trash::moveEntryToTrash.
class SingleEntryTrashBatch final : public TrashBatch {
public:
    explicit SingleEntryTrashBatch(Trash& trash) : m_trash(trash) {}
    Result<TrashedItem> moveEntryToTrash(int parentFd, std::string_view name, const FileStamp& expected,
                                         std::string_view originalPath) override {
        return m_trash.moveEntryToTrash(parentFd, name, expected, originalPath);
    }

private:
    Trash& m_trash;
};

}  // namespace

std::unique_ptr<TrashBatch> Trash::beginBatch() { return std::make_unique<SingleEntryTrashBatch>(*this); }

std::unique_ptr<TrashBatch> FreedesktopTrash::beginBatch() {
    return std::make_unique<FreedesktopTrashBatch>(m_options, homeTrashRoot());
}

Result<TrashedItem> FreedesktopTrash::moveEntryToTrash(int parentFd, std::string_view entryName, const FileStamp& before,
                                                       std::string_view originalPath) {
    std::optional<OpenTrash> opened;
    return moveIntoTrash(m_options, parentFd, entryName, before, originalPath,
                         [&](const std::string& folder, std::uint64_t device) -> Result<OpenTrash*> {
                             auto chosen = chooseTrash(m_options, homeTrashRoot(), folder, device);
                             if (!chosen) return chosen.error();
                             opened = std::move(chosen).value();
                             return &*opened;
                         });
}

namespace {

void listTrashRoot(const std::string& root, const std::string& topdir, std::vector<TrashedItem>& out) {
    UniqueFd infoFd(::open((root + "/info").c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    UniqueFd filesFd(::open((root + "/files").c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!infoFd || !filesFd) return;
    auto dir = DirStream::duplicate(infoFd.get());
    if (!dir) return;
    for (auto entry = dir->next(); entry && entry.value(); entry = dir->next()) {
        const std::string infoName(entry.value()->name);
        if (infoName.size() <= kInfoSuffix.size() ||
            infoName.compare(infoName.size() - kInfoSuffix.size(), kInfoSuffix.size(), kInfoSuffix) != 0) {
            continue;
        }
        auto text = readSmallFileAt(infoFd.get(), infoName, root + "/info/" + infoName);
        if (!text) continue;
        auto record = parseTrashInfo(text.value());
        if (!record) continue;
        std::string original = record->path;
        if (original.front() != '/') {
            if (topdir.empty()) continue;  // the home trash records absolute paths only
            original = topdir + "/" + original;
        }
        original = standardizePath(original);
        if (original.empty()) continue;
        TrashedItem item;
        item.trashRoot = root;
        item.name = infoName.substr(0, infoName.size() - kInfoSuffix.size());
        item.originalPath = std::move(original);
        item.deletionDate = record->deletionDate;
        struct stat st {};
        if (::fstatat(filesFd.get(), item.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        item.device = static_cast<std::uint64_t>(st.st_dev);
        item.inode = static_cast<std::uint64_t>(st.st_ino);
        out.push_back(std::move(item));
    }
}

}  // namespace

Result<std::vector<TrashedItem>> FreedesktopTrash::list(const std::vector<std::string>& volumeTopdirs) {
    std::vector<TrashedItem> items;
    listTrashRoot(homeTrashRoot(), {}, items);
    const std::string uidName = uidText(m_options.uid);
    for (const std::string& given : volumeTopdirs) {
        const std::string topdir = standardizePath(given);
        if (topdir.empty()) continue;
        struct stat shared {};
        const std::string sharedPath = topdir + "/.Trash";
        if (::lstat(sharedPath.c_str(), &shared) == 0 && S_ISDIR(shared.st_mode) && (shared.st_mode & S_ISVTX) != 0) {
            listTrashRoot(sharedPath + "/" + uidName, topdir, items);
        }
        listTrashRoot(topdir + "/.Trash-" + uidName, topdir, items);
    }
    std::sort(items.begin(), items.end(), [](const TrashedItem& a, const TrashedItem& b) {
        return a.trashRoot != b.trashRoot ? a.trashRoot < b.trashRoot : a.name < b.name;
    });
    return items;
}

Status FreedesktopTrash::restore(const TrashedItem& item) {
    const std::string target = standardizePath(item.originalPath);
    if (target.empty() || target == "/") return Error{EINVAL, "restore", item.originalPath, "not the path of an entry"};
    if (appendComponent("/", item.name).empty()) return Error{EINVAL, "restore", item.name, "not the path of an entry"};

    auto filesFd = openFolder(item.trashRoot + "/files", O_NOFOLLOW);
    if (!filesFd) return filesFd.error();
    auto infoFd = openFolder(item.trashRoot + "/info", O_NOFOLLOW);
    if (!infoFd) return infoFd.error();
    auto stamped = SafeFs::statEntry(filesFd->get(), item.name);
    if (!stamped) return stamped.error();
    if (item.inode != 0 && (stamped->device != item.device || stamped->inode != item.inode)) {
        return Error{ESTALE, "restore", item.trashedPath(), "the trashed item was replaced since it was listed"};
    }
    auto folderFd = SafeFs::openRoot(parentPath(target));
    if (!folderFd) return folderFd.error();
    const std::string name = lastComponent(target);
    if (const Status moved = SafeFs::move(filesFd->get(), item.name, stamped.value(), folderFd->get(), name); !moved) {
        if (moved.error().code == EEXIST) {
            return Error{EEXIST, "restore", target, "something already exists at the original path"};
        }
        return moved.error();
    }
    const std::string infoName = item.name + std::string(kInfoSuffix);
    if (::unlinkat(infoFd->get(), infoName.c_str(), 0) != 0 && errno != ENOENT) {
        return Error{errno, "unlinkat", item.infoPath(), "the item was restored but its trash record remains"};
    }
    return {};
}

}  // namespace sorvi::platform
