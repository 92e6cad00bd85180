/*
 * Decides which folders of a home are measured, and builds, stores and reads back the dated
 * measurements. Entries are made from a path and a size, gathered into a snapshot, and written to
 * JSON; reading goes the other way, checks the fields one by one and stops at the first error.
 * Paths are compared as text, and an entry's key is normally a hash of its standardised path, so
 * standardising has to come before hashing. Labels for display come from the last path components,
 * or from a small table of descriptions where a folder's name explains little.
 */
#include "core/system-status/StorageHistory.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "core/system-status/LowSpaceAlertPolicy.h"
#include "platform/HomeLayout.h"
#include "platform/Json.h"
#include "platform/Paths.h"
#include "platform/Sha256.h"
#include "platform/TextFields.h"

namespace sorvi::status {
namespace {

namespace json = platform::json;

// Empty pieces are dropped, so "/a//b/" gives {"a", "b"} and "/" gives an empty list; callers must
// allow for that before using back().
std::vector<std::string> components(std::string_view path) {
    const auto pieces = platform::splitNonEmpty(path, "/");
    return {pieces.begin(), pieces.end()};
}

// The last n components joined by "/": {"home", "u", "Music"} with n = 2 gives "u/Music". An n
// beyond the length gives the whole path without its leading slash.
std::string suffix(const std::vector<std::string>& parts, std::size_t n) {
    const std::size_t take = std::min(n, parts.size());
    std::string text;
    for (std::size_t i = parts.size() - take; i < parts.size(); ++i) {
        if (!text.empty()) text += '/';
        text += parts[i];
    }
    return text;
}

std::string lastComponentOf(const std::string& path) {
    const auto parts = components(path);
    return parts.empty() ? std::string() : parts.back();
}

// Checks only the 8-4-4-4-12 shape with hex digits in either case; version and variant digits are
// not looked at.
bool isUuidText(std::string_view text) {
    if (text.size() != 36) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-') return false;
        } else if (!std::isxdigit(static_cast<unsigned char>(c))) {
            // The cast matters: isxdigit has undefined behaviour for a negative char, which bytes
            // above 127 become where char is signed.
            return false;
        }
    }
    return true;
}

// The tracked places whose folder's name says little, by where they stand below the home at their
// default places, with what they hold.
struct PlaceHoldings {
    std::string_view homeRelative;
    scan::LocalizedText holds;
};

// Built on the first call and kept for the life of the program, so references to it stay valid.
// The paths are defaults; placeOf turns them into the places this run uses.
const std::vector<PlaceHoldings>& placeHoldings() {
    static const std::vector<PlaceHoldings> table{
        {".config", {"应用设置", "Application settings"}},
        {".local/share", {"应用数据", "Application data"}},
        {".cache", {"缓存", "Caches"}},
        {".local/share/flatpak", {"Flatpak 应用", "Flatpak apps"}},
        {".local/bin", {"用户程序", "User programs"}},
    };
    return table;
}

// Where this run keeps what `homeRelative` names: below the run's own base folder of that kind,
// else below the home as written.
std::string placeOf(const platform::HomeLayout& layout, std::string_view homeRelative) {
    if (auto place = layout.baseFolderPlace(homeRelative)) return std::move(*place);
    return platform::standardizePath(layout.home() + "/" + std::string(homeRelative));
}

}  // namespace

std::vector<StorageHistoryPlace> StorageHistoryPlace::tracked(const platform::HomeLayout& layout) {
    std::vector<StorageHistoryPlace> places;
    const auto add = [&](const std::string& path, StorageHistoryKind kind) {
        // The test asks whether the home lies within the path, not the reverse: for home "/home/u"
        // it rejects "/home/u" and "/home" but lets "/home/u/Music" through.
        if (path.empty() || platform::isWithin(layout.home(), path)) return;
        const bool known = std::any_of(places.begin(), places.end(), [&](const auto& p) { return p.path == path; });
        // The first mention wins, so a folder that turns up in two groups keeps the kind of the
        // earlier one. Reordering the loops below can therefore change kinds as well as order.
        if (known) return;
        std::optional<scan::LocalizedText> holds;
        for (const PlaceHoldings& row : placeHoldings()) {
            // Compares resolved places rather than the table's text, so a data folder moved away
            // from ".local/share" still gets its description.
            if (placeOf(layout, row.homeRelative) == path) holds = row.holds;
        }
        places.push_back({path, kind, std::move(holds)});
    };
    using platform::UserFolder;
    for (const UserFolder folder : {UserFolder::Desktop, UserFolder::Documents, UserFolder::Downloads,
                                    UserFolder::Videos, UserFolder::Music, UserFolder::Pictures}) {
        // A user folder the layout does not know is skipped without a placeholder.
        if (const auto path = layout.userFolder(folder)) add(*path, StorageHistoryKind::directory);
    }
    for (const std::string& path : layout.locate("Library/Caches")) add(path, StorageHistoryKind::cache);
    for (const std::string& path : layout.developerFolders()) add(path, StorageHistoryKind::project);
    for (const std::string& path : layout.locate("Library/Application Support")) add(path, StorageHistoryKind::directory);
    for (const std::string& path : layout.userApplicationFolders()) add(path, StorageHistoryKind::application);
    return places;
}

// The result points into `places`, so it must not be used after that vector is changed or
// destroyed.
const scan::LocalizedText* StorageHistoryPlace::holdingsOf(std::string_view path,
                                                           const std::vector<StorageHistoryPlace>& places) {
    const auto place = std::find_if(places.begin(), places.end(), [&](const auto& p) { return p.path == path; });
    return place != places.end() && place->holds ? &*place->holds : nullptr;
}

std::string StorageHistoryPlace::title(std::string_view path, const std::vector<StorageHistoryPlace>& places,
                                       scan::AppResolvedLanguage language) {
    // Falls back to the last component: "/home/u/Music" gives "Music", and "/" gives an empty
    // title.
    if (const scan::LocalizedText* holds = holdingsOf(path, places)) return holds->in(language);
    return lastComponentOf(std::string(path));
}

// These words are what toJson writes and what storageHistoryKind matches when reading. Changing
// one makes entries already stored with the old word fail to load.
std::string_view rawValue(StorageHistoryKind kind) {
    switch (kind) {
        case StorageHistoryKind::directory: return "directory";
        case StorageHistoryKind::file: return "file";
        case StorageHistoryKind::application: return "application";
        case StorageHistoryKind::project: return "project";
        case StorageHistoryKind::cache: return "cache";
    }
    // Reached only for a value outside the enumerators, such as one produced by a cast.
    return "directory";
}

// Inverts rawValue by trying each kind, so the words are spelled in one place. The match is exact,
// including case: "Cache" gives nothing. A new kind must also be added to allStorageHistoryKinds
// to be readable.
std::optional<StorageHistoryKind> storageHistoryKind(std::string_view raw) {
    for (StorageHistoryKind kind : allStorageHistoryKinds) {
        if (rawValue(kind) == raw) return kind;
    }
    return std::nullopt;
}

StorageHistoryEntry StorageHistoryEntry::make(std::string_view displayPath, std::int64_t byteCount,
                                              StorageHistoryKind kind, bool isComplete,
                                              std::optional<std::string> pathKey) {
    std::string absolute(displayPath);
    if (absolute.empty() || absolute.front() != '/') {
        std::error_code error;
        const std::string cwd = std::filesystem::current_path(error).string();
        // From working folder "/home/u", "Music" becomes "/home/u/Music". If the working folder
        // cannot be read, the path is taken from the root instead; standardizePath then tidies the
        // result.
        absolute = (error ? std::string("/") : cwd) + "/" + absolute;
    }
    std::string standard = platform::standardizePath(absolute);
    StorageHistoryEntry entry;
    // The key has to be computed before the next line moves `standard` away. A key passed in is
    // used as it is and need not match the path.
    entry.pathKey = pathKey ? std::move(*pathKey) : makePathKey(standard);
    entry.displayPath = std::move(standard);
    entry.byteCount = std::max<std::int64_t>(byteCount, 0);
    entry.kind = kind;
    entry.isComplete = isComplete;
    return entry;
}

// Works on exact bytes, so "/a" and "/a/" give different keys; make() standardises first so that
// both spellings share one.
std::string StorageHistoryEntry::makePathKey(std::string_view text) {
    platform::Sha256 digest;
    digest.update(text);
    return digest.finishHex();
}

std::string StorageHistoryEntry::name() const { return lastComponentOf(displayPath); }

json::Json StorageHistoryEntry::toJson() const {
    json::Json object = json::Json::object();
    object["pathKey"] = pathKey;
    object["displayPath"] = displayPath;
    object["byteCount"] = byteCount;
    object["kind"] = std::string(rawValue(kind));
    object["isComplete"] = isComplete;
    return object;
}

// Unlike make(), this neither standardises the path nor recomputes the key, so an entry built with
// its own key comes back equal to what was written.
platform::Result<StorageHistoryEntry> StorageHistoryEntry::fromJson(const json::Json& object) {
    auto key = json::readString(object, "pathKey");
    if (!key) return key.error();
    auto path = json::readString(object, "displayPath");
    if (!path) return path.error();
    auto bytes = json::readInt64(object, "byteCount");
    if (!bytes) return bytes.error();
    auto kindText = json::readString(object, "kind");
    if (!kindText) return kindText.error();
    auto kind = storageHistoryKind(*kindText);
    if (!kind) return platform::Error::make("read JSON", "unknown storage history kind \"" + *kindText + "\"", "kind");
    auto complete = json::readBool(object, "isComplete");
    if (!complete) return complete.error();
    // Positional, in the order the members are declared. The key and the path are both strings, so
    // swapping them would still compile.
    return StorageHistoryEntry{*key, *path, *bytes, *kind, *complete};
}

StorageHistorySnapshot StorageHistorySnapshot::make(std::string id, TimePoint recordedAt,
                                                    std::optional<std::int64_t> volumeAvailableBytes,
                                                    std::optional<std::int64_t> volumeTotalBytes,
                                                    std::vector<StorageHistoryEntry> entries, std::int64_t schemaVersion) {
    // A stable sort keeps ties in place: sizes A 5, B 9, C 5 become B, A, C.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return a.byteCount > b.byteCount; });
    return StorageHistorySnapshot{std::move(id), recordedAt, volumeAvailableBytes, volumeTotalBytes, std::move(entries),
                                  schemaVersion};
}

json::Json StorageHistorySnapshot::toJson() const {
    json::Json object = json::Json::object();
    object["id"] = id;
    object["recordedAt"] = secondsSinceReferenceDate(recordedAt);
    json::setOptional(object, "volumeAvailableBytes", volumeAvailableBytes);
    json::setOptional(object, "volumeTotalBytes", volumeTotalBytes);
    json::Json list = json::Json::array();
    for (const auto& entry : entries) list.push_back(entry.toJson());
    object["entries"] = std::move(list);
    object["schemaVersion"] = schemaVersion;
    return object;
}

platform::Result<StorageHistorySnapshot> StorageHistorySnapshot::fromJson(const json::Json& object) {
    auto id = json::readString(object, "id");
    if (!id) return id.error();
    if (!isUuidText(*id)) return platform::Error::make("read JSON", "not a UUID", "id");
    // Two spellings of the same UUID compare equal after this, since ids are compared as plain
    // strings.
    std::string upper = platform::asciiUppercased(*id);
    auto recordedAt = json::readDouble(object, "recordedAt");
    if (!recordedAt) return recordedAt.error();
    // A double can hold far more seconds than a time_point can represent, so the conversion is
    // checked before the value is used.
    const auto recordedTime = checkedFromReferenceDateSeconds(*recordedAt);
    if (!recordedTime) return platform::Error::make("read JSON", "the date is out of range", "recordedAt");
    // Two layers: the Result tells whether reading failed, and the optional inside it whether
    // there is a figure. Hence *available below is still an optional.
    auto available = json::readOptionalInt64(object, "volumeAvailableBytes");
    if (!available) return available.error();
    auto total = json::readOptionalInt64(object, "volumeTotalBytes");
    if (!total) return total.error();
    auto list = json::readArray(object, "entries");
    if (!list) return list.error();
    auto version = json::readInt64(object, "schemaVersion");
    if (!version) return version.error();
    StorageHistorySnapshot snapshot;
    snapshot.id = std::move(upper);
    snapshot.recordedAt = *recordedTime;
    snapshot.volumeAvailableBytes = *available;
    snapshot.volumeTotalBytes = *total;
    snapshot.schemaVersion = *version;
    // The first * unwraps the Result and the second follows what it holds to the array. One bad
    // entry fails the whole snapshot, so no partly read one is returned.
    for (const auto& item : **list) {
        auto entry = StorageHistoryEntry::fromJson(item);
        if (!entry) return entry.error();
        snapshot.entries.push_back(std::move(entry).value());
    }
    return snapshot;
}

// With both counts at 0 or above, deltaBytes() cannot overflow. isNew is taken from the caller and
// not worked out from the counts.
StorageGrowthDelta StorageGrowthDelta::make(std::string pathKey, std::string displayPath, StorageHistoryKind kind,
                                            std::int64_t previousBytes, std::int64_t currentBytes, bool isNew) {
    return StorageGrowthDelta{std::move(pathKey), std::move(displayPath), kind, std::max<std::int64_t>(previousBytes, 0),
                              std::max<std::int64_t>(currentBytes, 0), isNew};
}

std::string StorageGrowthDelta::name() const { return lastComponentOf(displayPath); }

// Tries the bare name first, then adds parent folders one at a time until no other label of the
// same length matches. "/home/u/a/cache" beside "/home/u/b/cache" gives "a/cache".
std::string StorageGrowthDelta::chartLabel(const StorageGrowthDelta& delta, const std::vector<StorageGrowthDelta>& shown) {
    std::vector<std::vector<std::string>> others;
    for (const auto& other : shown) {
        // Leaves out the delta itself, which is usually in `shown` too; comparing it with itself
        // would make every label clash.
        if (other.pathKey != delta.pathKey) others.push_back(components(other.displayPath));
    }
    const std::string name = delta.name();
    const bool clash = std::any_of(others.begin(), others.end(), [&](const auto& parts) {
        return (parts.empty() ? std::string() : parts.back()) == name;
    });
    if (!clash) return name;
    const auto parts = components(delta.displayPath);
    // At least 2, so the loop runs even for a one-component path: "/a" beside "/x/a" clashes by
    // name, but at n = 2 the texts are "a" and "x/a", and "a" is returned.
    const std::size_t longest = std::max<std::size_t>(parts.size(), 2);
    for (std::size_t n = 2; n <= longest; ++n) {
        const std::string label = suffix(parts, n);
        const bool same = std::any_of(others.begin(), others.end(), [&](const auto& o) { return suffix(o, n) == label; });
        if (!same) return label;
    }
    // Reached when another path ends in the whole of this one: "/a/b" beside "/x/a/b" stays "a/b",
    // while the longer path gets "x/a/b".
    return suffix(parts, parts.size());
}

std::string_view rawValue(StorageHistoryWindow window) {
    switch (window) {
        case StorageHistoryWindow::day: return "day";
        case StorageHistoryWindow::week: return "week";
        case StorageHistoryWindow::month: return "month";
    }
    return "day";
}

// Matches rawValue's words exactly and gives nothing for other text, so the caller chooses the
// default.
std::optional<StorageHistoryWindow> storageHistoryWindow(std::string_view raw) {
    for (StorageHistoryWindow window : allStorageHistoryWindows) {
        if (rawValue(window) == raw) return window;
    }
    return std::nullopt;
}

// A month is a fixed 30 days (30 × 86400 = 2592000), whatever the calendar says. The fallback is
// one day, in line with rawValue's "day".
double duration(StorageHistoryWindow window) {
    switch (window) {
        case StorageHistoryWindow::day: return 86400;
        case StorageHistoryWindow::week: return 604800;
        case StorageHistoryWindow::month: return 2592000;
    }
    return 86400;
}

}  // namespace sorvi::status
