#include "worker/src/worker/InstallerScan.h"

#include <algorithm>
#include <array>
#include <unordered_set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "worker/src/lib/DirectoryReader.h"
#include "worker/src/lib/EntryPipeline.h"
#include "worker/src/lib/JsonText.h"
#include "worker/src/lib/PathText.h"
#include "worker/src/lib/PendingDirectory.h"
#include "platform/InstallerArchive.h"
#include "platform/Saturating.h"
#include "platform/TextFields.h"
#include "worker/src/worker/EventWriter.h"

namespace sorvi::worker {

namespace {

// Whether the central directory of a zip archive, as far as its last 512 KiB hold it, lists an
// application or installer.
bool zipNamesInstaller(int dirFd, std::string_view name) {
    const std::string cname(name);
    const int fd = ::openat(dirFd, cname.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return false;
    const platform::UniqueFd owner(fd);
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) return false;
    const auto size = static_cast<std::uint64_t>(st.st_size);
    const std::size_t length = static_cast<std::size_t>(std::min<std::uint64_t>(size, platform::kInstallerArchiveTailBytes));
    std::string tail(length, '\0');
    std::size_t done = 0;
    while (done < length) {
        const ssize_t n = ::pread(fd, tail.data() + done, length - done, static_cast<off_t>(size - length + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return platform::archiveTailListsInstaller(tail);
}

bool isInstallerFile(int dirFd, std::string_view name) {
    const std::string_view extension = extensionOf(name);
    if (extension.empty() || !isValidUtf8(extension)) return false;
    const std::string lower = platform::asciiLowercased(extension);
    // The designed kinds, then Linux's own installer files (.deb, .rpm, .AppImage, .flatpakref).
    static constexpr std::array<std::string_view, 11> kInstallers{
        "dmg", "pkg", "iso", "xip", "mpkg", "appinstaller", "mobileconfig", "deb", "rpm", "appimage", "flatpakref"};
    if (std::find(kInstallers.begin(), kInstallers.end(), lower) != kInstallers.end()) return true;
    if (lower != "zip") return false;
    if (isValidUtf8(name) && platform::isApplicationArchiveName(name)) return true;
    // No file counts as dataless on Linux: every archive is local and may be read.
    return zipNamesInstaller(dirFd, name);
}

bool isBundleDirectory(std::string_view name) {
    const std::string lower = platform::asciiLowercased(extensionOf(name));
    return lower == "app" || lower == "pkg" || lower == "bundle" || lower == "framework";
}

// Records the installer files of the roots' visible folders down to the depth limit; bundles
// are not entered.
class InstallerFinder final : public EntryConsumer {
public:
    InstallerFinder(InstallerSnapshot& snapshot, std::uint64_t maxDepth, const WorkerFlags& flags, EventWriter& writer,
                    WalkProgressState& progress)
        : m_snapshot(snapshot), m_maxDepth(maxDepth), m_flags(flags), m_writer(writer), m_progress(progress) {}

    void setSource(const std::string& source) { m_source = &source; }

    void enter(const PendingDirectory&, int) override {
        m_directoriesRead = platform::saturatingAdd(m_directoriesRead, std::uint64_t{1});
        m_progress.emit(m_writer, m_directoriesRead);
    }

    EntryScreen screen(PipelineEntry& entry) override {
        if (m_flags.cancelled()) return EntryScreen::Stop;
        if (isHiddenName(entry.name) || entry.depth > m_maxDepth) return EntryScreen::Skip;
        return EntryScreen::Resolve;
    }

    EntryUse take(PipelineEntry& entry) override {
        if (entry.status.kind == EntryKind::Directory) {
            return isBundleDirectory(entry.name) ? EntryUse::Done : EntryUse::Descend;
        }
        if (entry.status.kind != EntryKind::File || !isInstallerFile(entry.directoryFd, entry.name)) return EntryUse::Done;
        std::string path = entry.takePath();
        if (!isValidUtf8(path) || !m_recorded.insert(path).second) return EntryUse::Done;
        std::string display(displayName(path));
        if (*m_source == "Homebrew") display = homebrewDisplayName(display);
        m_snapshot.entries.push_back(InstallerEntry{std::move(display), std::move(path), *m_source, entry.status.allocatedBytes,
                                                    walkedAsOf(entry.status)});
        return EntryUse::Done;
    }

    void unreadableEntry(PipelineEntry&) override { countUnreadable(); }
    void unreadableDirectory(const PendingDirectory&) override { countUnreadable(); }

private:
    void countUnreadable() { m_snapshot.inaccessible = platform::saturatingAdd(m_snapshot.inaccessible, std::uint64_t{1}); }

    InstallerSnapshot& m_snapshot;
    const std::uint64_t m_maxDepth;
    const WorkerFlags& m_flags;
    EventWriter& m_writer;
    WalkProgressState& m_progress;
    const std::string* m_source = nullptr;
    std::unordered_set<std::string> m_recorded;
    std::uint64_t m_directoriesRead = 0;
};

}  // namespace

std::string homebrewDisplayName(std::string_view name) {
    const std::size_t first = name.find("--");
    if (first == std::string_view::npos || name.find("--", first + 2) != std::string_view::npos) return std::string(name);
    const std::string_view prefix = name.substr(0, first);
    if (prefix.size() != 64) return std::string(name);
    for (const char c : prefix) {
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex) return std::string(name);
    }
    return std::string(name.substr(first + 2));
}

InstallerSnapshot installerSnapshot(const std::vector<WorkerScanPath>& roots, std::uint64_t maxDepth,
                                    const WorkerFlags& flags, EventWriter& writer, WalkProgressState& progress) {
    InstallerSnapshot snapshot;
    InstallerFinder finder(snapshot, maxDepth, flags, writer, progress);
    EntryStatus status;
    for (const auto& root : roots) {
        if (flags.cancelled()) break;
        if (!statFollowing(root.path, status)) continue;
        finder.setSource(root.source);
        if (!walkDepthFirst(PendingDirectory{root.path, nullptr, 0, 0, 0, 0}, RootOpening::FollowLink, finder)) break;
    }
    std::stable_sort(snapshot.entries.begin(), snapshot.entries.end(), [](const InstallerEntry& a, const InstallerEntry& b) {
        if (a.byteCount != b.byteCount) return a.byteCount > b.byteCount;
        return a.name < b.name;
    });
    return snapshot;
}

std::string installerPayload(const InstallerSnapshot& snapshot) {
    std::string out = "{\"entries\":[";
    for (std::size_t i = 0; i < snapshot.entries.size(); ++i) {
        const auto& entry = snapshot.entries[i];
        if (i > 0) out += ',';
        out += "{\"byte_count\":";
        appendSigned(out, entry.byteCount);
        appendWalkedMember(out, entry.walkedAs, WalkedMember::Device);
        appendWalkedMember(out, entry.walkedAs, WalkedMember::Inode);
        appendWalkedMember(out, entry.walkedAs, WalkedMember::Mount);
        out += ",\"name\":";
        appendJsonString(out, entry.name);
        out += ",\"path\":";
        appendJsonString(out, entry.path);
        out += ",\"source\":";
        appendJsonString(out, entry.source);
        out += '}';
    }
    out += "],\"inaccessible_item_count\":";
    appendUnsigned(out, snapshot.inaccessible);
    out += '}';
    return out;
}

}  // namespace sorvi::worker
