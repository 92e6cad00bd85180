/*
 * Words a failed read of the chat database for the user, in Chinese and English, with
 * AppLocalization choosing at each call.
 */
#include "core/coding-agents/CursorChatFailure.h"

#include "core/scan-model/AppLocalization.h"

namespace sorvi::codingagents {

std::string CursorChatFailure::errorDescription() const {
    using scan::AppLocalization;
    switch (m_kind) {
    case Kind::ReadFailed:
        // Only this case shows the detail, which is inserted untranslated.
        return AppLocalization::currentText("读取 Cursor 的聊天数据库失败：" + m_detail,
                                            "Reading Cursor's chat database failed: " + m_detail);
    case Kind::CannotOpen:
        return AppLocalization::currentText("打不开 Cursor 的聊天数据库。", "Cursor's chat database couldn't be opened.");
    case Kind::UnsupportedLayout:
        return AppLocalization::currentText(
            "Cursor 的聊天数据库结构和 Sorvi 认识的不一样，可能是 Cursor 更新过。",
            "Cursor's chat database isn't laid out the way Sorvi knows; Cursor may have changed it.");
    case Kind::Cancelled:
        return AppLocalization::currentText("操作已取消。", "The operation was cancelled.");
    }
    // Reached only if m_kind holds a value outside the enum.
    return {};
}

}  // namespace sorvi::codingagents
