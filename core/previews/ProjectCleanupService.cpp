#include "core/previews/ProjectCleanupService.h"

#include "core/previews/DeveloperCleanupRules.h"
#include "platform/Json.h"

namespace sorvi::previews {
namespace {

namespace json = platform::json;
using scan::ByteMeasurement;
using scan::ReclaimableBytes;
using scan::ScanItem;

// Unwraps a read or leaves the enclosing decode with its error.
#define SORVI_READ(target, expression)               \
    do {                                             \
        auto read_ = (expression);                   \
        if (!read_.ok()) return read_.error();       \
        target = std::move(read_).value();           \
    } while (false)

platform::Result<NativePurgeReport::ObjectEvidence> decodeObject(const json::Json& node) {
    NativePurgeReport::ObjectEvidence object;
    SORVI_READ(object.path, json::readString(node, "path"));
    SORVI_READ(object.device, json::readUInt64(node, "device"));
    SORVI_READ(object.inode, json::readUInt64(node, "inode"));
    SORVI_READ(object.hardLinkCount, json::readUInt64(node, "hard_link_count"));
    SORVI_READ(object.logicalBytes, json::readInt64(node, "logical_bytes"));
    SORVI_READ(object.allocatedBytes, json::readInt64(node, "allocated_bytes"));
    return object;
}

platform::Result<NativePurgeReport::Entry> decodeEntry(const json::Json& node) {
    NativePurgeReport::Entry entry;
    SORVI_READ(entry.name, json::readString(node, "name"));
    SORVI_READ(entry.path, json::readString(node, "path"));
    SORVI_READ(entry.target, json::readString(node, "target"));
    SORVI_READ(entry.byteCount, json::readInt64(node, "byte_count"));
    SORVI_READ(entry.fileCount, json::readOptionalInt64(node, "file_count"));
    SORVI_READ(entry.directoryCount, json::readOptionalInt64(node, "directory_count"));
    SORVI_READ(entry.evidenceVersion, json::readOptionalInt64(node, "evidence_version"));
    SORVI_READ(entry.truncated, json::readOptionalBool(node, "truncated"));
    SORVI_READ(entry.inaccessibleItemCount, json::readOptionalInt64(node, "inaccessible_item_count"));
    if (node.contains("objects") && !node.at("objects").is_null()) {
        const json::Json* objects = nullptr;
        SORVI_READ(objects, json::readArray(node, "objects"));
        std::vector<NativePurgeReport::ObjectEvidence> decoded;
        decoded.reserve(objects->size());
        for (const json::Json& object : *objects) {
            auto one = decodeObject(object);
            if (!one.ok()) return one.error();
            decoded.push_back(std::move(one).value());
        }
        entry.objects = std::move(decoded);
    }
    return entry;
}

#undef SORVI_READ

}  // namespace

platform::Result<NativePurgeReport> NativePurgeReport::decode(std::string_view payload) {
    auto parsed = json::parseStrict(payload);
    if (!parsed.ok()) return parsed.error();
    const json::Json& root = parsed.value();
    NativePurgeReport report;
    auto rootPath = json::readString(root, "root_path");
    if (!rootPath.ok()) return rootPath.error();
    report.rootPath = std::move(rootPath).value();
    auto inaccessible = json::readOptionalInt64(root, "inaccessible_item_count");
    if (!inaccessible.ok()) return inaccessible.error();
    report.inaccessibleItemCount = inaccessible.value();
    auto entries = json::readArray(root, "entries");
    if (!entries.ok()) return entries.error();
    for (const json::Json& node : *entries.value()) {
        auto entry = decodeEntry(node);
        if (!entry.ok()) return entry.error();
        report.entries.push_back(std::move(entry).value());
    }
    return report;
}

ScanItem makePurgeObjectItem(const NativePurgeReport::ObjectEvidence& object, scan::DeletionRisk risk) {
    const auto measured = [](std::int64_t value) {
        return value >= 0 ? ByteMeasurement::exact(value) : ByteMeasurement::unavailable();
    };
    ReclaimableBytes reclaimable;
    if (object.allocatedBytes >= 0) {
        reclaimable = object.hardLinkCount >= 2
                          ? ReclaimableBytes::shared(object.allocatedBytes,
                                                     scan::SharedAllocationReason::hardLinks(object.hardLinkCount))
                          : ReclaimableBytes::upperBound(object.allocatedBytes);
    }
    return ScanItem(scan::ScanItemFields{
        .id = scan::ScanItemID::deterministic("project-cleanup.native-v2", object.path),
        .path = object.path,
        .fileIdentity = scan::FileIdentity{object.device, object.inode},
        .hardLinkCount = object.hardLinkCount == 0 ? std::nullopt : std::optional(object.hardLinkCount),
        .logicalBytes = measured(object.logicalBytes),
        .allocatedBytes = measured(object.allocatedBytes),
        .reclaimableBytes = reclaimable,
        .deletionDisposition = scan::DeletionDisposition::allowed(scan::DeletionMethod::MoveToTrash,
                                                                  scan::DeletionRationale::RegenerableData),
        .risk = risk,
        .source = scan::ScanItemSource::projectCleanup(),
        .kind = scan::ScanItemKind::File,
    });
}

ScanItem makePurgePartialScanMarker(std::string_view entryPath) {
    return makeIncompleteScanMarker("project-cleanup.native-v2.partial", entryPath);
}

PurgePreviewEntry convertNativePurgeEntry(const NativePurgeReport::Entry& entry, bool usesObjectEvidence) {
    const DeveloperCleanupRule* rule = DeveloperCleanupRule::matching(entry.path);
    if (rule == nullptr) rule = DeveloperCleanupRule::matchingDirectoryName(entry.target);
    const scan::DeletionRisk risk = rule != nullptr ? rule->risk : scan::DeletionRisk::Review;

    std::vector<ScanItem> items;
    bool complete = false;
    if (usesObjectEvidence && entry.evidenceVersion == 2 && entry.objects) {
        items.reserve(entry.objects->size() + 1);
        for (const auto& object : *entry.objects) items.push_back(makePurgeObjectItem(object, risk));
        const bool partial = entry.truncated.value_or(false) || entry.inaccessibleItemCount.value_or(0) != 0;
        if (partial) items.push_back(makePurgePartialScanMarker(entry.path));
        complete = !partial;
    } else {
        items.push_back(ScanItem(scan::ScanItemFields{
            .id = scan::ScanItemID::deterministic("project-cleanup", entry.path),
            .path = entry.path,
            .deletionDisposition = scan::DeletionDisposition::allowed(scan::DeletionMethod::MoveToTrash,
                                                                      scan::DeletionRationale::RegenerableData),
            .risk = scan::DeletionRisk::Review,
            .source = scan::ScanItemSource::projectCleanup(),
            .kind = scan::ScanItemKind::Directory,
        }));
    }
    return PurgePreviewEntry::make(makePurgeEntryID(), entry.name, entry.path, entry.target, entry.byteCount,
                                   entry.fileCount, entry.directoryCount, std::move(items), complete);
}

PurgePreviewReport convertNativePurgeReport(const NativePurgeReport& report, bool usesObjectEvidence) {
    std::vector<PurgePreviewEntry> entries;
    entries.reserve(report.entries.size());
    for (const auto& entry : report.entries) entries.push_back(convertNativePurgeEntry(entry, usesObjectEvidence));
    return PurgePreviewReport::make(report.rootPath, std::move(entries), std::chrono::system_clock::now(),
                                    report.inaccessibleItemCount.value_or(0) == 0);
}

std::future<PurgePreviewReport> PurgePreviewService::snapshot(std::string rootPath, PurgeWorkerRun worker,
                                                              const scan::ScanCancellationToken* cancellation,
                                                              LocalPurgePreview::ProgressCallback onProgress) {
    return std::async(std::launch::async, [rootPath = std::move(rootPath), worker = std::move(worker), cancellation,
                                           onProgress = std::move(onProgress)] {
        return LocalPurgePreview::snapshot(rootPath, maximumDepth, cancellation, onProgress, worker);
    });
}

}  // namespace sorvi::previews
