/*
 * Picks between an English and a Chinese wording for each text and splices in the caller's strings
 * unchanged. A language other than English gets the Chinese wording.
 */
#include "ui-kit/rules/FeatureNotices.h"

namespace sorvi::kit {

std::string FeatureNotices::busyElsewhereMessage(const std::optional<std::string>& runningTaskTitle,
                                                 std::string_view blockedAction, scan::AppResolvedLanguage language) {
    // Copied into a std::string because operator+ does not join a string with a string_view before
    // C++26.
    const std::string action(blockedAction);
    const bool en = language == scan::AppResolvedLanguage::English;
    if (!runningTaskTitle) {
        return en ? "Another task is running. You can " + action + " when it finishes."
                  : "另一个任务正在进行，完成后才能" + action + "。";
    }
    // The title is dereferenced only past the check above, so it is present here, though it may be
    // empty.
    return en ? *runningTaskTitle + " is running. You can " + action +
                    " when it finishes; Sorvi runs one task at a time."
              : "「" + *runningTaskTitle + "」正在进行，完成后才能" + action + "。Sorvi 一次只运行一个任务。";
}

std::string FeatureNotices::showTitle(scan::AppResolvedLanguage language) {
    return language == scan::AppResolvedLanguage::English ? "Show" : "查看";
}

std::string FeatureNotices::backHelp(const std::optional<std::string>& given, scan::AppResolvedLanguage language) {
    // A given text wins even when it is empty.
    if (given) {
        return *given;
    }
    return language == scan::AppResolvedLanguage::English ? "Go to Parent Folder" : "返回上一级";
}

std::string FeatureNotices::currentPathLabel(scan::AppResolvedLanguage language) {
    return language == scan::AppResolvedLanguage::English ? "Current Path" : "当前路径";
}

}  // namespace sorvi::kit
