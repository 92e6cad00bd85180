// The receipt's rules, checked over the product's sources: a receipt joined to another is joined
// in one place (CleanupExecutionReceipt::join), and only the kit's own banner and gallery speak
// of the fixture receipt, a plain map no page may hand its banner.

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "app/model/tests/rules/ProductSources.h"
#include "platform/testing/BuildPath.h"

namespace sorvi::receiptsweep {
namespace {

namespace fs = std::filesystem;

TEST(ReceiptSourceSweepTest, ReceiptsAreJoinedInOnePlaceAndNoPageFeedsItsBannerAPlainMap) {
    const fs::path root = sorvi::testing::buildPath(SORVI_SOURCE_ROOT);
    // Counts summed as one receipt joined to another: `x.requestedCount += y.requestedCount`.
    const std::regex joining(R"(requestedCount\s*\+=\s*\w+\.requestedCount)");
    std::vector<std::string> joins;
    std::vector<std::string> fixtureFeeds;
    std::size_t files = 0;
    sorvi::testing::forEachProductSource(
        root, {".cpp", ".h", ".qml"}, [&](const std::string& relative, const fs::path& path, const std::string&) {
            const std::string source = sorvi::testing::readWholeFile(path);
            ++files;
            if (std::regex_search(source, joining)) joins.push_back(relative);
            const bool theBanner = relative.starts_with("ui-kit/qml/ReceiptBannerModel.") ||
                                   relative == "ui-kit/qml/CleanupReceiptBanner.qml" ||
                                   relative == "ui-kit/qml/FileReviewSection.qml";
            if (!theBanner && source.find("fixtureReceipt") != std::string::npos) fixtureFeeds.push_back(relative);
        });
    EXPECT_GT(files, 500u) << "the sweep did not read the product";
    EXPECT_EQ(joins, std::vector<std::string>{"core/cleanup/CleanupReceipt.cpp"});
    EXPECT_TRUE(fixtureFeeds.empty()) << "a page hands its banner a plain map: " << fixtureFeeds.front();
}

}  // namespace
}  // namespace sorvi::receiptsweep
