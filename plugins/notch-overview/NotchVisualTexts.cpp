/*
 * Builds the visible and spoken texts of the strip and panel from figures that are passed in,
 * keeping no state besides one constant table. Each method picks the wording for the given
 * language and joins it to the figure. Shared words such as the health caption and "Unknown" come
 * from that table, so labels built in different methods use the same terms.
 */
#include "plugins/notch-overview/NotchVisualTexts.h"

#include "core/scan-model/SizeText.h"

namespace sorvi::notch {

namespace {

bool chinese(AppResolvedLanguage language) { return language == AppResolvedLanguage::Chinese; }

}  // namespace

// The initialisers are positional and all of one type, so their order must match the fields of
// PanelTexts; two swapped rows would still compile and show the wrong words.
const NotchVisualTexts::PanelTexts& NotchVisualTexts::panel() {
    static const PanelTexts texts{
        {"显示或收起概览详情", "Show or hide overview details"},
        {"健康", "Health"},
        {"磁盘", "Disk"},
        {"内存", "Memory"},
        {"CPU", "CPU"},
        {"网络", "Network"},
        {"打开概览", "Open Overview"},
        {"在窗口中打开概览", "Open Overview in the app window"},
        {"未知", "Unknown"},
    };
    return texts;
}

// Without a report both figures are ignored, so callers may pass empty ones. With Health 87 and
// Free Space 128.4 GB the English label is "Sorvi overview, Health 87, Free Space 128.4 GB".
std::string NotchVisualTexts::stripLabel(bool hasReport, const StripFigure& left, const StripFigure& right,
                                         AppResolvedLanguage language) {
    if (!hasReport) return chinese(language) ? "Sorvi 概览，正在加载" : "Sorvi overview, loading";
    if (chinese(language)) return "Sorvi 概览，" + left.title + " " + left.value + "，" + right.title + " " + right.value;
    return "Sorvi overview, " + left.title + " " + left.value + ", " + right.title + " " + right.value;
}

std::string NotchVisualTexts::ringScore(std::optional<int> score) { return score ? std::to_string(*score) : "—"; }

// Speaks words where ringScore draws a dash, so a missing score is still understandable when read
// aloud.
std::string NotchVisualTexts::ringLabel(std::optional<int> score, AppResolvedLanguage language) {
    const std::string value =
        score ? std::to_string(*score) : (chinese(language) ? std::string("未检查") : std::string("not checked"));
    return panel().healthCaption.in(language) + " " + value;
}

// The test is for presence, not for zero: a value of 0 is formatted as a percentage and only a
// missing one becomes "Unknown".
std::string NotchVisualTexts::percent(std::optional<double> value, AppResolvedLanguage language) {
    return value ? scan::SizeText::percent(value) : panel().unknown.in(language);
}

std::string NotchVisualTexts::diskDetail(std::optional<std::int64_t> availableBytes, AppResolvedLanguage language) {
    const std::string size = availableBytes ? scan::SizeText::bytes(availableBytes) : panel().unknown.in(language);
    // The word order differs by language: Chinese puts the word before the size, English after it.
    return chinese(language) ? "可用 " + size : size + " free";
}

std::string NotchVisualTexts::meterLabel(const std::string& title, const std::string& detail) {
    return title + " " + detail;
}

// Goes through percent(), so a missing usage reads "CPU Unknown".
std::string NotchVisualTexts::cpuLabel(std::optional<double> usage, AppResolvedLanguage language) {
    return "CPU " + percent(usage, language);
}

std::string NotchVisualTexts::downRate(const std::string& rateText) { return "↓ " + rateText + " MB/s"; }

std::string NotchVisualTexts::upRate(const std::string& rateText) { return "↑ " + rateText + " MB/s"; }

// Takes the bare rate texts and adds the units itself. Passing the results of downRate() or
// upRate() would repeat the unit and add arrows to the spoken text.
std::string NotchVisualTexts::networkLabel(const std::string& downRateText, const std::string& upRateText,
                                           AppResolvedLanguage language) {
    if (chinese(language)) return "网络 下载 " + downRateText + " MB/s 上传 " + upRateText + " MB/s";
    return "Network down " + downRateText + " MB/s up " + upRateText + " MB/s";
}

}  // namespace sorvi::notch
