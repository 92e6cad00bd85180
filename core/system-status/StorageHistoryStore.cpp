#include "core/system-status/StorageHistoryStore.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>

#include "core/scan-model/VolumeCapacity.h"
#include "core/system-status/LowSpaceAlertPolicy.h"
#include "platform/Random.h"
#include "platform/AllocatedSize.h"
#include "platform/JsonHistoryFile.h"
#include "platform/Json.h"
#include "platform/Paths.h"

namespace sorvi::status {
namespace {

namespace json = platform::json;

// Far above what 60 snapshots can take after halving; a larger file is treated as broken.
constexpr std::size_t kMaximumFileBytes = 64u * 1024u * 1024u;

// Every snapshot of the file, whatever its schema.
platform::Result<std::vector<StorageHistorySnapshot>> decodeStorageHistory(std::string_view text) {
    auto document = json::parseStrict(text);
    if (!document) return document.error();
    auto version = json::readInt64(*document, "schemaVersion");
    if (!version) return version.error();
    auto list = json::readArray(*document, "snapshots");
    if (!list) return list.error();
    std::vector<StorageHistorySnapshot> snapshots;
    for (const auto& item : **list) {
        auto snapshot = StorageHistorySnapshot::fromJson(item);
        if (!snapshot) return snapshot.error();
        snapshots.push_back(std::move(snapshot).value());
    }
    return snapshots;
}

platform::Result<std::string> encodeList(const std::vector<StorageHistorySnapshot>& snapshots) {
    json::Json list = json::Json::array();
    for (const auto& snapshot : snapshots) list.push_back(snapshot.toJson());
    json::Json document = json::Json::object();
    document["schemaVersion"] = 1;
    document["snapshots"] = std::move(list);
    return json::writeCanonical(document);
}

struct StorageHistoryCodec {
    using Record = StorageHistorySnapshot;
    static constexpr platform::JsonHistoryLimits limits{StorageHistoryStore::maximumSnapshots,
                                                        StorageHistoryStore::maximumPayloadBytes, 16,
                                                        kMaximumFileBytes};
    static platform::Result<std::vector<StorageHistorySnapshot>> decodeFile(std::string_view text) {
        return decodeStorageHistory(text);
    }
    static platform::Result<std::string> encodeFile(const std::vector<StorageHistorySnapshot>& snapshots) {
        return encodeList(snapshots);
    }
    static bool isReadable(const StorageHistorySnapshot& snapshot) {
        return snapshot.schemaVersion <= StorageHistorySnapshot::currentSchemaVersion;
    }
    static bool isEarlier(const StorageHistorySnapshot& a, const StorageHistorySnapshot& b) {
        return a.recordedAt < b.recordedAt;
    }
};

using StorageHistoryFile = platform::JsonHistoryStore<StorageHistoryCodec>;

}  // namespace

StorageHistoryStore::StorageHistoryStore(std::string fileURL) : m_fileURL(std::move(fileURL)) {}

std::string StorageHistoryStore::defaultFileURL(const std::string& applicationDataFolder) {
    return applicationDataFolder + "/storage-history.json";
}

platform::Result<std::vector<StorageHistorySnapshot>> StorageHistoryStore::loadChecked() const {
    return StorageHistoryFile(m_fileURL).loadChecked();
}

std::vector<StorageHistorySnapshot> StorageHistoryStore::load() const { return StorageHistoryFile(m_fileURL).load(); }

platform::Result<std::string> StorageHistoryStore::encode(const std::vector<StorageHistorySnapshot>& snapshots) {
    return StorageHistoryFile::encode(snapshots);
}

platform::Status StorageHistoryStore::save(const std::vector<StorageHistorySnapshot>& snapshots) const {
    return StorageHistoryFile(m_fileURL).save(snapshots);
}

platform::Status StorageHistoryStore::append(const StorageHistorySnapshot& snapshot) const {
    return StorageHistoryFile(m_fileURL).append(snapshot);
}

platform::Status StorageHistoryStore::clear() const { return StorageHistoryFile(m_fileURL).clear(); }

std::vector<StorageHistorySnapshot> StorageHistoryStore::trim(std::vector<StorageHistorySnapshot> snapshots,
                                                              std::size_t maxCount) {
    return StorageHistoryFile::trim(std::move(snapshots), maxCount);
}

StorageHistorySampler::Measurement StorageHistorySampler::measureAllocatedBytes(const std::string& path,
                                                                                std::int64_t limit) {
    platform::AllocatedSizeOptions options;
    options.itemLimit = limit;
    options.skipHidden = true;
    const auto measured = platform::measureAllocatedSize(path, options);
    if (!measured.exists) return Measurement{0, true};
    return Measurement{measured.bytes, measured.complete};
}

StorageHistorySnapshot StorageHistorySampler::capture(const std::string& home, StorageHistorySnapshot::TimePoint now) {
    struct Location {
        const char* relative;
        StorageHistoryKind kind;
    };
    static const Location kLocations[] = {
        {"Desktop", StorageHistoryKind::directory},
        {"Documents", StorageHistoryKind::directory},
        {"Downloads", StorageHistoryKind::directory},
        {"Movies", StorageHistoryKind::directory},
        {"Music", StorageHistoryKind::directory},
        {"Pictures", StorageHistoryKind::directory},
        {"Library/Caches", StorageHistoryKind::cache},
        {"Library/Developer", StorageHistoryKind::project},
        {"Library/Application Support", StorageHistoryKind::directory},
        {"Applications", StorageHistoryKind::application},
    };
    std::vector<StorageHistoryEntry> entries;
    for (const Location& location : kLocations) {
        const std::string path = home + "/" + location.relative;
        std::error_code error;
        if (!std::filesystem::exists(std::filesystem::symlink_status(path, error))) continue;
        const Measurement measured = measureAllocatedBytes(path, itemLimit);
        entries.push_back(StorageHistoryEntry::make(path, measured.bytes, location.kind, measured.isComplete));
    }
    const auto volume = scan::LocalSystemStatus::volumeCapacity(home);
    return StorageHistorySnapshot::make(platform::makeUuid(), now, volume.available, volume.total,
                                        std::move(entries));
}

}  // namespace sorvi::status
