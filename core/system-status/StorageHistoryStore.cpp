/*
 * Stores storage snapshots as JSON and takes new ones by measuring a home folder's tracked places.
 * The store's methods each build a short-lived StorageHistoryFile over the path, so no state but
 * the path is carried between calls, and the codec supplies its format, limits and ordering. On
 * the sampling side, capture() asks the layout for its places, works out which paths each one must
 * leave to others, measures them one by one and adds the volume's figures. The two sides meet only
 * in the snapshot type: capture() returns a value, and a caller passes it to append() to keep it.
 */
#include "core/system-status/StorageHistoryStore.h"

#include <algorithm>
#include <cerrno>
#include <map>

#include "core/scan-model/VolumeCapacity.h"
#include "core/system-status/LowSpaceAlertPolicy.h"
#include "platform/AllocatedSize.h"
#include "platform/HomeLayout.h"
#include "platform/Random.h"
#include "platform/Saturating.h"
#include "platform/TreeWalker.h"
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
    // The version must be present and an integer, but its value is not compared here. Schema
    // checks are made per snapshot, through isReadable.
    auto version = json::readInt64(*document, "schemaVersion");
    if (!version) return version.error();
    auto list = json::readArray(*document, "snapshots");
    if (!list) return list.error();
    std::vector<StorageHistorySnapshot> snapshots;
    for (const auto& item : **list) {
        auto snapshot = StorageHistorySnapshot::fromJson(item);
        // One undecodable snapshot fails the whole decode, so a damaged file is reported as an
        // error rather than returned as a shorter history.
        if (!snapshot) return snapshot.error();
        snapshots.push_back(std::move(snapshot).value());
    }
    return snapshots;
}

platform::Result<std::string> encodeList(const std::vector<StorageHistorySnapshot>& snapshots) {
    json::Json list = json::Json::array();
    for (const auto& snapshot : snapshots) list.push_back(snapshot.toJson());
    json::Json document = json::Json::object();
    // This is the version of the enclosing document; each snapshot also carries a schemaVersion of
    // its own, the one isReadable looks at.
    document["schemaVersion"] = 1;
    document["snapshots"] = std::move(list);
    return json::writeCanonical(document);
}

// The compile-time policy for JsonHistoryStore: how to turn the file into records and back, which
// records this build understands, and how they are ordered.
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
    // A strict comparison: two snapshots with equal times are not earlier than each other, as a
    // sort's ordering requires.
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

// Static, as the encoding does not depend on where the file is.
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
    // A missing path is a full answer of zero bytes, not a cut-off measurement.
    if (!measured.exists) return Measurement{0, true};
    return Measurement{measured.bytes, measured.complete};
}

namespace {

// Deeper trees are cut off and marked incomplete, as measureAllocatedSize does.
constexpr int kMaximumDepth = 200;

// measureAllocatedBytes over a folder whose walk passes over the folders of `excluded` (other
// tracked places inside it, which their own entries count).
StorageHistorySampler::Measurement measureExcluding(const std::string& path, std::int64_t limit,
                                                    const std::vector<std::string>& excluded) {
    // Without exclusions the ordinary measurement gives the answer; the walk below exists only to
    // step around nested places.
    if (excluded.empty()) return StorageHistorySampler::measureAllocatedBytes(path, limit);
    const auto root = platform::lstatPath(path);
    if (!root) return {0, true};
    // Only a folder can contain excluded places, so anything else is measured as it is.
    if (!root->isDirectory()) return StorageHistorySampler::measureAllocatedBytes(path, limit);
    StorageHistorySampler::Measurement result;
    std::int64_t visited = 0;
    platform::TreeWalker::Options options;
    options.skipHidden = true;
    // Device and inode together identify the folder just examined; the walker receives them as the
    // root it should find at this path.
    options.expectedRoot = std::pair{root->device, root->inode};
    const auto visitor = [&](const platform::TreeWalker::Entry& entry) {
        // The count goes up before the test, so with a limit of 12,000 the 12,000th entry is still
        // counted and the 12,001st stops the walk. Bytes summed so far are kept.
        if (++visited > limit) {
            result.isComplete = false;
            return platform::TreeWalker::Visit::Stop;
        }
        if (entry.stat.isRegularFile()) {
            // A negative size counts as zero, so the sum never shrinks, and the saturating
            // addition keeps a huge total from overflowing.
            result.bytes = platform::saturatingAdd(result.bytes, std::max<std::int64_t>(entry.stat.allocatedBytes, 0));
        } else if (entry.stat.isDirectory()) {
            // Paths are compared whole, so an excluded path has to be spelled as the walker spells
            // its entries. The excluded folder itself still uses up one item of the limit.
            if (std::find(excluded.begin(), excluded.end(), entry.path) != excluded.end()) {
                return platform::TreeWalker::Visit::SkipDescendants;
            }
            // A folder at depth 200 is still entered, one at 201 is not. Folders on another device
            // do not mark the result incomplete here.
            if (entry.depth > kMaximumDepth && !entry.onOtherDevice) {
                result.isComplete = false;
                return platform::TreeWalker::Visit::SkipDescendants;
            }
        }
        return platform::TreeWalker::Visit::Descend;
    };
    const auto onError = [&](const platform::TreeWalker::Failure& failure) {
        // An entry whose stat fails adds no bytes but leaves the result complete; a failure in
        // another step means part of the tree may be uncounted.
        if (failure.step != platform::TreeWalker::Step::Stat) result.isComplete = false;
    };
    if (!platform::TreeWalker::walk(path, options, visitor, onError).ok()) result.isComplete = false;
    return result;
}

}  // namespace

StorageHistorySnapshot StorageHistorySampler::capture(const platform::HomeLayout& layout,
                                                      StorageHistorySnapshot::TimePoint now) {
    const std::vector<StorageHistoryPlace> places = StorageHistoryPlace::tracked(layout);
    // The desktop's Trash (in the data folder) holds what was removed, not any application's
    // data: counting it there would show a cleanup as growth.
    std::vector<std::string> passedOver;
    if (auto trash = layout.baseFolderPlace(".local/share/Trash")) passedOver.push_back(std::move(*trash));
    std::vector<StorageHistoryEntry> entries;
    for (const StorageHistoryPlace& place : places) {
        // A missing place gets no entry at all, rather than one of zero bytes, so growth() reports
        // it as new once it appears.
        if (!platform::pathExists(place.path)) continue;
        // A tracked place inside another one (a cache folder moved into Documents, Flatpak in the
        // data folder) is counted by its own entry alone.
        std::vector<std::string> excluded;
        for (const StorageHistoryPlace& other : places) {
            // The test is strict, so a place never excludes itself. With places A, A/B and A/B/C,
            // A excludes both others, and A/B excludes A/B/C.
            if (platform::isStrictlyWithin(other.path, place.path)) excluded.push_back(other.path);
        }
        for (const std::string& path : passedOver) {
            if (platform::isStrictlyWithin(path, place.path)) excluded.push_back(path);
        }
        // The item limit applies to each place separately, not to the capture as a whole.
        const Measurement measured = measureExcluding(place.path, itemLimit, excluded);
        entries.push_back(StorageHistoryEntry::make(place.path, measured.bytes, place.kind, measured.isComplete));
    }
    const auto volume = scan::LocalSystemStatus::volumeCapacity(layout.home());
    // Each capture gets a fresh identifier, by which growth() tells the newest snapshot from its
    // baseline.
    return StorageHistorySnapshot::make(platform::makeUuid(), now, volume.available, volume.total,
                                        std::move(entries));
}

StorageHistorySnapshot StorageHistorySampler::capture(const std::string& home, StorageHistorySnapshot::TimePoint now) {
    return capture(platform::HomeLayout::forHome(home), now);
}

}  // namespace sorvi::status
