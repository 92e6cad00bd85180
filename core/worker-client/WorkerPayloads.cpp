#include "core/worker-client/WorkerPayloads.h"

#include "core/worker-client/JsonFields.h"
#include "platform/Json.h"

namespace sorvi::workerclient {

namespace {

using Json = nlohmann::json;
using json::optFlag;
using json::optInteger;
using json::optText;
using json::optUnsigned;
using json::required;

NativeSummaryReport::Summary decodeSummary(const Json& o) {
    return {required(optText(o, "path"), "path"), required(optInteger(o, "bytes"), "bytes"),
            required(optInteger(o, "items"), "items"), optFlag(o, "truncated"),
            optInteger(o, "inaccessible_item_count")};
}

NativePurgeReport::Entry::ObjectEvidence decodeEvidence(const Json& o) {
    return {required(optText(o, "path"), "path"),
            required(optUnsigned(o, "device"), "device"),
            required(optUnsigned(o, "inode"), "inode"),
            required(optUnsigned(o, "hard_link_count"), "hard_link_count"),
            required(optInteger(o, "logical_bytes"), "logical_bytes"),
            required(optInteger(o, "allocated_bytes"), "allocated_bytes")};
}

NativePurgeReport::Entry decodePurgeEntry(const Json& o) {
    return {required(optText(o, "name"), "name"),
            required(optText(o, "path"), "path"),
            required(optText(o, "target"), "target"),
            required(optInteger(o, "byte_count"), "byte_count"),
            optInteger(o, "file_count"),
            optInteger(o, "directory_count"),
            optInteger(o, "evidence_version"),
            json::optList(o, "objects", decodeEvidence),
            optFlag(o, "truncated"),
            optInteger(o, "inaccessible_item_count")};
}

NativeInstallerReport::Entry decodeInstallerEntry(const Json& o) {
    return {required(optText(o, "name"), "name"), required(optText(o, "path"), "path"),
            required(optText(o, "source"), "source"), required(optInteger(o, "byte_count"), "byte_count")};
}

template <typename Decode>
auto decodeTop(std::string_view text, Decode decode) -> platform::Result<decltype(decode(Json()))> {
    auto value = platform::json::parseStrict(text);
    if (!value) {
        return value.error();
    }
    try {
        json::requireObject(value.value(), "payload");
        return decode(value.value());
    } catch (const json::JsonFieldError& e) {
        return platform::Error::make("decode", e.what());
    }
}

}  // namespace

platform::Result<NativeSummaryReport> decodeSummaryReport(std::string_view text) {
    return decodeTop(text, [](const Json& o) {
        return NativeSummaryReport{json::requiredList(o, "summaries", decodeSummary)};
    });
}

platform::Result<NativePurgeReport> decodePurgeReport(std::string_view text) {
    return decodeTop(text, [](const Json& o) {
        return NativePurgeReport{required(optText(o, "root_path"), "root_path"),
                                 json::requiredList(o, "entries", decodePurgeEntry),
                                 optInteger(o, "inaccessible_item_count")};
    });
}

platform::Result<NativeInstallerReport> decodeInstallerReport(std::string_view text) {
    return decodeTop(text, [](const Json& o) {
        return NativeInstallerReport{json::requiredList(o, "entries", decodeInstallerEntry),
                                     optInteger(o, "inaccessible_item_count")};
    });
}

}  // namespace sorvi::workerclient
