/*
 * Builds the bilingual titles, details and failure message for the feature's scan and clean tasks,
 * Chinese first and English second. Each call returns a fresh pair with no shared state, and the
 * language is picked by whoever shows it.
 */
#include "plugins/coding-agents/CodingAgentsTexts.h"

#include "core/scan-model/SystemMessageText.h"

namespace sorvi::codingagentsfeature {

LocalizedText CodingAgentsTexts::scanTaskTitle() { return {"正在查找编程助手的数据", "Finding Coding Agent Data"}; }

LocalizedText CodingAgentsTexts::scanTaskDetail() {
    return {"只读取文件夹的大小和日期，不会改动文件。", "Reads folder sizes and dates only. No files are changed."};
}

LocalizedText CodingAgentsTexts::cleanTaskTitle() { return {"正在清理编程助手的数据", "Cleaning Coding Agent Data"}; }

LocalizedText CodingAgentsTexts::cleanTaskDetail() {
    return {"先确认助手没在运行、worktree 没有新改动，再清理。",
            "Checks that the agents aren't running and worktrees have no new changes, then cleans."};
}

LocalizedText CodingAgentsTexts::primaryActionTitle(bool hasReport) {
    return hasReport ? LocalizedText{"重新扫描", "Rescan"} : LocalizedText{"开始扫描", "Scan"};
}

LocalizedText CodingAgentsTexts::cleanFailure(const std::string& reason) {
    // The reason goes into the English text unchanged, while the Chinese text passes it through
    // SystemMessageText first.
    return {"部分数据已清理，其余没能移到回收站：" + scan::SystemMessageText::in(reason, scan::AppResolvedLanguage::Chinese),
            "Some data was cleaned; the rest could not be moved to the Trash: " + reason};
}

}  // namespace sorvi::codingagentsfeature
