/*
 * Builds rows of the analysis index and turns them into JSON and back. make is the step that
 * standardizes paths and clamps sizes and counts, while the JSON functions carry the fields over
 * unchanged and leave the walk's identity to the shared WalkedRecord helpers.
 */
#include "core/worker-client/AnalysisIndexRecord.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "core/worker-client/WalkedRecord.h"
#include "platform/FileInspector.h"
#include "platform/JsonReader.h"
#include "platform/Paths.h"

namespace sorvi::workerclient {

std::string standardizedIndexPath(std::string_view path) {
    // A C string ends at the first NUL, so such a path could reach the system as a different,
    // shorter one; the empty result lets snapshot and remove turn it down.
    if (path.find('\0') != std::string_view::npos) {
        return {};
    }
    if (!path.empty() && path.front() == '/') {
        return platform::standardizePath(path);
    }
    // With the working folder /home/u, "a/../b" is joined to /home/u/a/../b and comes out as
    // /home/u/b. If the working folder cannot be read, the root takes its place.
    const std::string base = platform::systemFileInspector().currentDirectory().valueOr(std::string("/"));
    return platform::standardizePath(base + "/" + std::string(path));
}

AnalysisIndexRecord AnalysisIndexRecord::make(std::string name, std::string_view path, std::string_view parentPath,
                                              std::int64_t size, bool isDirectory, std::int64_t fileCount,
                                              scan::WalkedIdentity walkedAs) {
    return {std::move(name),  standardizedIndexPath(path),           standardizedIndexPath(parentPath),
            std::max<std::int64_t>(size, 0), isDirectory, std::max<std::int64_t>(fileCount, 0), walkedAs};
}

platform::Result<AnalysisIndexRecord> decodeAnalysisIndexRecord(const nlohmann::json& value) {
    return platform::json::read<AnalysisIndexRecord>(
        value,
        [](const platform::json::Reader& r) {
            AnalysisIndexRecord record;
            record.name = r.string("name");
            record.path = r.string("path");
            record.parentPath = r.string("parentPath");
            record.size = r.int64("size");
            record.isDirectory = r.boolean("isDirectory");
            record.fileCount = r.int64("fileCount");
            record.walkedAs = readWalkedIdentity(r);
            return record;
        },
        "decode");
}

nlohmann::ordered_json encodeAnalysisIndexRecord(const AnalysisIndexRecord& record) {
    nlohmann::ordered_json out{{"name", record.name},           {"path", record.path},
                               {"parentPath", record.parentPath}, {"size", record.size},
                               {"isDirectory", record.isDirectory}, {"fileCount", record.fileCount}};
    // Added last, so the identity keys follow the fixed ones; the ordered JSON type keeps
    // insertion order.
    writeWalkedIdentity(out, record.walkedAs);
    return out;
}

}  // namespace sorvi::workerclient
