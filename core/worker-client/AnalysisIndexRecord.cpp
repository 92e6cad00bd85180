#include "core/worker-client/AnalysisIndexRecord.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "core/worker-client/JsonFields.h"
#include "platform/FileInspector.h"
#include "platform/Paths.h"

namespace sorvi::workerclient {

std::string standardizedIndexPath(std::string_view path) {
    if (path.find('\0') != std::string_view::npos) {
        return {};
    }
    if (!path.empty() && path.front() == '/') {
        return platform::standardizePath(path);
    }
    const std::string base = platform::systemFileInspector().currentDirectory().valueOr(std::string("/"));
    return platform::standardizePath(base + "/" + std::string(path));
}

AnalysisIndexRecord AnalysisIndexRecord::make(std::string name, std::string_view path, std::string_view parentPath,
                                              std::int64_t size, bool isDirectory, std::int64_t fileCount) {
    return {std::move(name), standardizedIndexPath(path), standardizedIndexPath(parentPath), std::max<std::int64_t>(size, 0),
            isDirectory, std::max<std::int64_t>(fileCount, 0)};
}

platform::Result<AnalysisIndexRecord> decodeAnalysisIndexRecord(const nlohmann::json& value) {
    try {
        json::requireObject(value, "analysis index record");
        const auto required = [&](auto read, const char* key) {
            auto field = read(value, key);
            if (!field) {
                throw json::JsonFieldError(std::string("missing \"") + key + "\"");
            }
            return *field;
        };
        AnalysisIndexRecord record;
        record.name = required(json::optText, "name");
        record.path = required(json::optText, "path");
        record.parentPath = required(json::optText, "parentPath");
        record.size = required(json::optInteger, "size");
        record.isDirectory = required(json::optFlag, "isDirectory");
        record.fileCount = required(json::optInteger, "fileCount");
        return record;
    } catch (const json::JsonFieldError& e) {
        return platform::Error::make("decode", e.what());
    }
}

nlohmann::ordered_json encodeAnalysisIndexRecord(const AnalysisIndexRecord& record) {
    return nlohmann::ordered_json{{"name", record.name},           {"path", record.path},
                                  {"parentPath", record.parentPath}, {"size", record.size},
                                  {"isDirectory", record.isDirectory}, {"fileCount", record.fileCount}};
}

}  // namespace sorvi::workerclient
