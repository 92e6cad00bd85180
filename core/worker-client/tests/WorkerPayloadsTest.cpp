#include <gtest/gtest.h>

#include "core/worker-client/WorkerPayloads.h"

namespace sorvi::workerclient {
namespace {

TEST(WorkerPayloadsTest, SummariesAcceptMissingOrNullOptionalsAndIgnoreUnknownKeys) {
    auto report = decodeSummaryReport(
        R"({"summaries":[{"path":"/a","bytes":-1,"items":2,"truncated":null,"extra":{"x":1}},)"
        R"({"path":"/b","bytes":1,"items":0,"truncated":true,"inaccessible_item_count":4}],"other":[]})");
    ASSERT_TRUE(report.ok()) << report.error().describe();
    ASSERT_EQ(report->summaries.size(), 2u);
    EXPECT_EQ(report->summaries[0].bytes, -1);
    EXPECT_FALSE(report->summaries[0].truncated.has_value());
    EXPECT_FALSE(report->summaries[0].inaccessibleItemCount.has_value());
    EXPECT_EQ(report->summaries[1].inaccessibleItemCount, 4);
    EXPECT_TRUE(decodeSummaryReport(R"({"summaries":[]})")->summaries.empty());
}

TEST(WorkerPayloadsTest, PurgeEvidenceIsCheckedAsAWhole) {
    const std::string evidence =
        R"({"path":"/p/x","device":18446744073709551615,"inode":5,"hard_link_count":1,"logical_bytes":-3,"allocated_bytes":4096})";
    auto report = decodePurgeReport(R"({"root_path":"/p","entries":[{"name":"node_modules","path":"/p/node_modules",)"
                                    R"("target":"node_modules","byte_count":10,"evidence_version":2,"objects":[)" +
                                    evidence + R"(]},{"name":"b","path":"/p/b","target":"b","byte_count":1}]})");
    ASSERT_TRUE(report.ok()) << report.error().describe();
    ASSERT_TRUE(report->entries[0].objects);
    EXPECT_EQ((*report->entries[0].objects)[0].device, UINT64_MAX);
    EXPECT_EQ((*report->entries[0].objects)[0].logicalBytes, -3);
    EXPECT_FALSE(report->entries[1].objects.has_value());

    const char* failing[] = {
        R"({"root_path":"/p","entries":[{"name":"a","path":"/p/a","target":"a","byte_count":1,"objects":[{"path":"/p/a","device":1,"hard_link_count":1,"logical_bytes":1,"allocated_bytes":1}]}]})",
        R"({"root_path":"/p","entries":[{"name":"a","path":"/p/a","target":"a","byte_count":1,"objects":[{"path":"/p/a","device":-1,"inode":1,"hard_link_count":1,"logical_bytes":1,"allocated_bytes":1}]}]})",
        R"({"root_path":"/p","entries":[{"name":"a","path":"/p/a","target":"a","byte_count":1,"file_count":9223372036854775808}]})",
        R"({"entries":[]})",
        R"([])",
    };
    for (const char* text : failing) {
        EXPECT_FALSE(decodePurgeReport(text).ok()) << text;
    }
}

TEST(WorkerPayloadsTest, InstallerEntriesAreRequiredButTheCountIsNot) {
    auto report = decodeInstallerReport(R"({"entries":[{"name":"a.dmg","path":"/d/a.dmg","source":"downloads","byte_count":3}]})");
    ASSERT_TRUE(report.ok());
    EXPECT_EQ(report->entries.at(0).source, "downloads");
    EXPECT_FALSE(report->inaccessibleItemCount.has_value());
    EXPECT_FALSE(decodeInstallerReport(R"({"inaccessible_item_count":0})").ok());
    EXPECT_FALSE(decodeInstallerReport(R"({"entries":[{"name":"a","path":"/a","source":"s","byte_count":"3"}]})").ok());
}

}  // namespace
}  // namespace sorvi::workerclient
