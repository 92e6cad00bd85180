#include "core/worker-client/WorkerPayloads.h"

#include "platform/Json.h"
#include "platform/JsonReader.h"

namespace sorvi::workerclient {

namespace {

using Json = nlohmann::json;
using platform::json::Reader;

NativeSummaryReport::Summary decodeSummary(const Reader& o) {
    return {o.string("path"), o.int64("bytes"),
            o.int64("items"), o.optionalBool("truncated"),
            o.optionalInt64("inaccessible_item_count")};
}

NativePurgeReport::Entry::ObjectEvidence decodeEvidence(const Reader& o) {
    return {o.string("path"),
            o.uint64("device"),
            o.uint64("inode"),
            o.uint64("hard_link_count"),
            o.int64("logical_bytes"),
            o.int64("allocated_bytes")};
}

NativePurgeReport::Entry decodePurgeEntry(const Reader& o) {
    return {o.string("name"),
            o.string("path"),
            o.string("target"),
            o.int64("byte_count"),
            o.optionalInt64("file_count"),
            o.optionalInt64("directory_count"),
            o.optionalInt64("evidence_version"),
            o.optionalList("objects", decodeEvidence),
            o.optionalBool("truncated"),
            o.optionalInt64("inaccessible_item_count")};
}

NativeInstallerReport::Entry decodeInstallerEntry(const Reader& o) {
    return {o.string("name"), o.string("path"),
            o.string("source"), o.int64("byte_count")};
}

template <typename Decode>
auto decodeParsed(const Json& value, Decode decode) -> platform::Result<decltype(decode(std::declval<const Reader&>()))> {
    return platform::json::read<decltype(decode(std::declval<const Reader&>()))>(
        value,
        [&](const Reader& o) {
            if (!o.value().is_object()) o.typeMismatch("Dictionary<String, Any>");
            return decode(o);
        },
        "decode");
}

template <typename Decode>
auto decodeTop(std::string_view text, Decode decode)
    -> platform::Result<decltype(decode(std::declval<const Reader&>()))> {
    auto value = platform::json::parseStrict(text);
    if (!value) {
        return value.error();
    }
    return decodeParsed(value.value(), decode);
}

NativePurgeReport decodePurge(const Reader& o) {
    return NativePurgeReport{o.string("root_path"), o.list("entries", decodePurgeEntry),
                             o.optionalInt64("inaccessible_item_count")};
}

}  // namespace

platform::Result<NativeSummaryReport> decodeSummaryReport(std::string_view text) {
    return decodeTop(text, [](const Reader& o) {
        return NativeSummaryReport{o.list("summaries", decodeSummary)};
    });
}

platform::Result<NativePurgeReport> decodePurgeReport(std::string_view text) { return decodeTop(text, decodePurge); }

platform::Result<NativePurgeReport> decodePurgeReportValue(const Json& value) { return decodeParsed(value, decodePurge); }

platform::Result<NativeInstallerReport> decodeInstallerReport(std::string_view text) {
    return decodeTop(text, [](const Reader& o) {
        return NativeInstallerReport{o.list("entries", decodeInstallerEntry),
                                     o.optionalInt64("inaccessible_item_count")};
    });
}

}  // namespace sorvi::workerclient
