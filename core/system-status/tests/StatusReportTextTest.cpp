#include "core/system-status/StatusReportText.h"

#include <gtest/gtest.h>

#include <string>

namespace sorvi::status {
namespace {

// The line the report gives for one figure ("trash         16 KB").
std::string lineOf(const std::string& text, const std::string& key) {
    const std::size_t at = text.find("\n" + key + " ");
    if (at == std::string::npos) return {};
    const std::size_t end = text.find('\n', at + 1);
    std::string line = text.substr(at + 1, end - at - 1);
    line.erase(0, line.find_first_not_of(' ', key.size()));
    return line;
}

// The Trash reads like every other size: formatted, "0 KB" when empty, "unknown" only when
// it could not be measured.
TEST(StatusReportTextTest, WritesTheTrashAsASize) {
    const struct {
        std::optional<std::int64_t> bytes;
        std::optional<bool> approximate;
        std::string line;
    } cases[] = {
        {16'384, false, "16 KB"},
        {2'500'000, true, "2.5 MB (at least)"},
        {0, std::nullopt, "0 KB"},
        {std::nullopt, std::nullopt, "unknown"},
    };
    for (const auto& c : cases) {
        SystemReport report;
        report.trashSize = c.bytes;
        report.trashApprox = c.approximate;
        EXPECT_EQ(lineOf("\n" + describeReport(report), "trash"), c.line) << c.bytes.value_or(-1);
    }
}

}  // namespace
}  // namespace sorvi::status
