/*
 * Supplies wording in Chinese or English: L and relativeTime follow the process-wide language
 * sources, while kitText looks a fixed text up in one table, as a pair or in a given language.
 */
#include "ui-kit/rules/KitTexts.h"

#include <array>

#include "core/scan-model/SizeText.h"

namespace sorvi::kit {

std::string L(std::string_view zh, std::string_view en) { return scan::AppLocalization::currentText(zh, en); }

std::string relativeTime(std::chrono::system_clock::time_point date, std::chrono::system_clock::time_point reference) {
    const scan::LanguageSources sources = scan::AppLocalization::standardSources();
    return scan::AppDateFormatting::relativeTime(date, reference, scan::RelativeUnitsStyle::Short, sources.preference(),
                                                 sources.preferredLanguages());
}

// The rows must stand in the enumerators' order, since the index is not checked: On is 7 and finds
// "开" / "On". A new enumerator needs its row and a larger array size.
const scan::LocalizedText& kitText(KitText text) {
    // Indexed by KitText.
    static const std::array<scan::LocalizedText, 10> table{{
        {"关闭", "Dismiss"},
        {"取消扫描", "Cancel Scan"},
        {"全选", "Select All"},
        {"取消全选", "Clear All"},
        {"选择", "Select"},
        {"已选中", "Selected"},
        {"未选中", "Not selected"},
        {"开", "On"},
        {"关", "Off"},
        {"点整行切换选择", "Click the row to toggle selection"},
    }};
    return table[static_cast<std::size_t>(text)];
}

std::string kitText(KitText text, scan::AppResolvedLanguage language) { return kitText(text).in(language); }

}  // namespace sorvi::kit
