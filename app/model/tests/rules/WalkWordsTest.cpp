// Two rules of the walks are written once, where a reader of the code looks for them: what a
// removal frees beside platform::freedBytes, naming the worker's own count of it, and what the
// worker's walk records of an object in the design drift, whole (device, inode and the mount,
// and what the mount mark tells apart on the kernels without the unique mount id).

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/model/tests/rules/ProductSources.h"
#include "platform/testing/BuildPath.h"

namespace sorvi::walkwords {
namespace {

namespace fs = std::filesystem;

// The text with every run of white space (line breaks and comment markers of a wrapped
// comment included) made one space.
std::string flowing(const std::string& text) {
    std::string out;
    bool space = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ' ' || c == '\n' || c == '\t') {
            space = true;
            continue;
        }
        if (space) {
            // A wrapped comment's "// " goes with the line break before it.
            if (c == '/' && i + 1 < text.size() && text[i + 1] == '/' && !out.empty() && out.back() != ':') {
                ++i;
                continue;
            }
            out += ' ';
            space = false;
        }
        out += c;
    }
    return out;
}

TEST(WalkWordsTest, TheFreedBytesRuleNamesTheWorkersCount) {
    const fs::path root = sorvi::testing::buildPath(SORVI_SOURCE_ROOT);
    const std::string header = flowing(sorvi::testing::readWholeFile(root / "platform/AllocatedSize.h"));
    ASSERT_NE(header.find("freedBytes(const TreeEntryStat& stat)"), std::string::npos);
    EXPECT_NE(header.find("worker/src/worker/DirectorySummaries.cpp"), std::string::npos)
        << "the rule at platform::freedBytes names the worker's own count of it";
    const std::string worker = flowing(sorvi::testing::readWholeFile(root / "worker/src/worker/DirectorySummaries.cpp"));
    EXPECT_NE(worker.find("platform::freedBytes"), std::string::npos) << "the worker's count points at the rule";
}

TEST(WalkWordsTest, TheDriftSaysWhatTheWorkersWalkRecordsWhole) {
    const fs::path root = sorvi::testing::buildPath(SORVI_SOURCE_ROOT);
    const std::string drift = flowing(sorvi::testing::readWholeFile(root / "docs/design-drift.md"));
    ASSERT_FALSE(drift.empty());
    const std::vector<std::string> said = {
        "keeps device, inode and mount at most",
        "read through the mount the walk read it through",
        "What is told apart",
        "What is not told apart before 6.8",
        "`fstatfs` `f_fsid`",
    };
    for (const std::string& words : said) EXPECT_NE(drift.find(words), std::string::npos) << words;
    const std::vector<std::string> gone = {
        "keeps device and inode at most",
        "On kernels before 5.8 the mount reads as 0 on both sides",
    };
    for (const std::string& words : gone) EXPECT_EQ(drift.find(words), std::string::npos) << words;
}

}  // namespace
}  // namespace sorvi::walkwords
