#include "core/scan-model/ReceiptReason.h"

#include <set>

#include <gtest/gtest.h>

#include "core/scan-model/SystemMessageText.h"

namespace sorvi::scan {
namespace {

bool hasChineseIdeograph(std::string_view text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0xE4 && byte <= 0xE9) return true;
    }
    return false;
}

// Every code has a distinct English text it is stored with, a Chinese text, and a group; the
// stored text reads back as the same code, and the text shown for it in Chinese is the code's.
TEST(ReceiptReasonTest, EveryCodeHasItsTextsAndGroupAndReadsBackFromWhatIsStored) {
    std::set<std::string_view> englishTexts;
    for (std::size_t i = 0; i < kReceiptReasons.size(); ++i) {
        const auto code = static_cast<ReceiptReason>(i);
        const ReceiptReasonEntry& entry = ReceiptReasons::entry(code);
        SCOPED_TRACE(std::string(entry.english));
        EXPECT_EQ(entry.code, code);
        EXPECT_FALSE(entry.english.empty());
        EXPECT_FALSE(hasChineseIdeograph(entry.english));
        EXPECT_TRUE(hasChineseIdeograph(entry.chinese));
        EXPECT_LE(static_cast<int>(entry.group), static_cast<int>(SkipGroup::Unknown));
        EXPECT_TRUE(englishTexts.insert(entry.english).second) << "two codes store one text";
        EXPECT_EQ(ReceiptReasons::fromStored(ReceiptReasons::stored(code)), code);
        EXPECT_EQ(SystemMessageText::in(ReceiptReasons::english(code), AppResolvedLanguage::Chinese), entry.chinese);
        if (entry.english.find(": ") == std::string_view::npos) {  // as the reason of a removal error
            EXPECT_TRUE(SystemMessageText::localized("trash /x: " + ReceiptReasons::stored(code))
                            .zh.ends_with(" /x：" + std::string(entry.chinese)));
        }
        EXPECT_EQ(SystemMessageText::in(ReceiptReasons::english(code), AppResolvedLanguage::English), entry.english);
    }
}

// Records stored before a reason took today's wording keep their code; other texts have none.
TEST(ReceiptReasonTest, StoredTextsFromEarlierRecordsStillReadAsTheirCode) {
    const std::pair<std::string_view, ReceiptReason> stored[] = {
        {"changed since scan", ReceiptReason::ChangedSinceScan},
        {"changed since the scan", ReceiptReason::ChangedSinceScan},
        {"protected system path", ReceiptReason::ProtectedSystemPath},
        {"in use", ReceiptReason::InUse},
        {"Trash emptied: removed permanently, not moved to the Trash", ReceiptReason::TrashEmptied},
    };
    for (const auto& [text, code] : stored) EXPECT_EQ(ReceiptReasons::fromStored(text), code) << text;
    for (const std::string_view other : {"Changed since scan", "changed since scan ", "Permission denied", ""}) {
        EXPECT_EQ(ReceiptReasons::fromStored(other), std::nullopt) << other;
    }
}

}  // namespace
}  // namespace sorvi::scan
