/*
 * Supplies the deletion task's wording, its failure messages and two small number formats. The
 * task's title and detail come back as language pairs for the caller to choose from, while the
 * failure messages are already settled in the current language.
 */
#include "plugins/editor-chats/CursorChatsTexts.h"

#include <cmath>

#include "core/scan-model/SystemMessageText.h"

namespace sorvi::editorchats::CursorChatsTexts {

scan::LocalizedText deletionTaskTitle() { return {"正在删除 Cursor 的对话", "Deleting Cursor Conversations"}; }

scan::LocalizedText deletionTaskDetail() {
    return {"检查数据库完好后在数据库里删除，再检查一次，把空出的地方还给系统。",
            "Deletes inside the database once it checks out, then checks it again and hands the freed room back."};
}

std::string unfinishedFailure(const std::string& message) {
    // Only the Chinese text passes the message through SystemMessageText; the English one appends
    // it as it came.
    return scan::AppLocalization::currentText("有对话已经从 Cursor 里删掉，但删除没做完：" + scan::SystemMessageText::in(message, scan::AppResolvedLanguage::Chinese),
                                              "Some conversations are gone from Cursor, but deleting didn't finish: " + message);
}

std::string recordNotSaved(const std::string& cause) {
    return scan::AppLocalization::currentText("没有开始删除：无法保存用于续完中断删除的记录：" + cause,
                                              "Deleting didn't start: the record that lets an interrupted deletion "
                                              "be finished couldn't be saved: " + cause);
}

std::string percent(double fraction) { return std::to_string(std::lround(fraction * 100.0)) + "%"; }

std::string elapsed(std::int64_t seconds) {
    // The remainder of a negative number is negative in C++, so -5 would otherwise come out as
    // "0:0-5".
    if (seconds < 0) seconds = 0;
    const std::int64_t rest = seconds % 60;
    return std::to_string(seconds / 60) + ":" + (rest < 10 ? "0" : "") + std::to_string(rest);
}

}  // namespace sorvi::editorchats::CursorChatsTexts
