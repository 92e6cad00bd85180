/*
 * Checks how an analysis report is read from JSON and how it behaves as a value: dropping removed
 * paths and giving each entry an id. Parsing either yields a whole report or fails, with absent
 * fields left empty.
 */
#include <gtest/gtest.h>

#include "core/worker-client/SystemReportParser.h"

namespace sorvi::workerclient {
namespace {

using Entry = AnalysisReport::Entry;

TEST(AnalysisReportParserTest, DecodesAndFailsAsAWhole) {
    // A null list counts as an empty one, the same as a list that is absent.
    auto onlyPath = SystemReportParser::parseAnalysis(R"({"path": "/a", "entries": null})");
    ASSERT_TRUE(onlyPath.ok());
    EXPECT_EQ(onlyPath->path, "/a");
    EXPECT_TRUE(onlyPath->entries.empty());
    EXPECT_TRUE(onlyPath->largeFiles.empty());
    EXPECT_FALSE(onlyPath->totalSize);

    auto full = SystemReportParser::parseAnalysis(
        R"({"path":"/a","overview":false,"entries":[{"name":"b","path":"/a/b","size":10}],
            "large_files":[{"name":"c","path":"/a/b/c","size":9,"is_dir":false}],"total_size":10,"total_files":1})");
    ASSERT_TRUE(full.ok());
    ASSERT_EQ(full->entries.size(), 1u);
    EXPECT_FALSE(full->entries[0].isDirectory.has_value());
    EXPECT_EQ(full->largeFiles[0], (Entry{"c", "/a/b/c", 9, false}));
    EXPECT_EQ(full->totalFiles, 1);

    // One wrong type anywhere rejects the whole text: a size given as a string, an object in place
    // of a list, or a number in place of a boolean.
    for (const char* bad : {"", "[]", R"({"entries":[{"size":"10"}]})", R"({"entries":{}})", R"({"overview":0})"}) {
        EXPECT_FALSE(SystemReportParser::parseAnalysis(bad).ok()) << bad;
    }
}

TEST(AnalysisReportTest, RemovingDropsExactPathsOnly) {
    const AnalysisReport report{
        .path = "/r",
        .overview = false,
        .entries = {Entry{"b", "/r/b", 10, true}, Entry{"b2", "/r/b", 1, true}, Entry{"c", "/r/c", 5, false},
                    Entry{"/r/b", std::nullopt, 1, false}},
        .largeFiles = {Entry{"x", "/r/b/x", 9, false}, Entry{"c", "/r/c", 5, false}},
        .totalSize = 16,
        .totalFiles = 2,
    };
    EXPECT_EQ(report.removing({}), report);

    const AnalysisReport trimmed = report.removing({"/r/b", "/r/c"});
    // Both entries with that path go; the one without a path stays even though its name matches.
    ASSERT_EQ(trimmed.entries.size(), 1u);
    EXPECT_FALSE(trimmed.entries[0].path.has_value());
    // A file inside the removed folder stays; the path present in both lists left both.
    ASSERT_EQ(trimmed.largeFiles.size(), 1u);
    EXPECT_EQ(trimmed.largeFiles[0].path, "/r/b/x");
    // The totals are carried over unchanged, although three entries have gone.
    EXPECT_EQ(trimmed.totalSize, 16);
    EXPECT_EQ(trimmed.totalFiles, 2);
}

TEST(AnalysisReportTest, RemovingMatchesCanonicallyEquivalentSpelling) {
    // Here the accent is a separate combining character (CC 81) after a plain e, while the removed
    // path uses the single character C3 A9. The bytes differ, but both spell the same name.
    const AnalysisReport report{.entries = {Entry{"e", "/r/cafe\xCC\x81", 1, false}}};
    EXPECT_TRUE(report.removing({"/r/caf\xC3\xA9"}).entries.empty());
}

TEST(AnalysisReportTest, EntryIdFallsBackToNameThenFreshUuid) {
    EXPECT_EQ((Entry{"n", "/p", 1, false}.id()), "/p");
    EXPECT_EQ((Entry{"n", std::nullopt, 1, false}.id()), "n");
    // With neither path nor name, each call makes a new id, so it cannot be used to find the entry
    // again.
    const Entry anonymous{};
    EXPECT_NE(anonymous.id(), anonymous.id());
}

}  // namespace
}  // namespace sorvi::workerclient
