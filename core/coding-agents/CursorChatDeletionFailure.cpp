/*
 * Words a stopped deletion for the user in Chinese and English and lets AppLocalization choose at
 * the time of the call. The free function does the same for the variant that may hold a read
 * failure instead.
 */
#include "core/coding-agents/CursorChatDeletionFailure.h"

#include "core/scan-model/AppLocalization.h"

namespace sorvi::codingagents {

std::string CursorChatDeletionFailure::errorDescription() const {
    using scan::AppLocalization;
    // Without a default case, compilers can warn when a new Kind has no message here.
    switch (m_kind) {
    case Kind::NotReleased:
        // The detail goes into both texts unchanged, so it is not translated here.
        return AppLocalization::currentText(
            "对话已经删掉，但空出的地方没能还给系统（" + m_detail + "）。Cursor 以后存新对话时会用上这些地方。",
            "The conversations are deleted, but the freed room couldn't be handed back (" + m_detail +
                "). Cursor will reuse it for new conversations.");
    case Kind::VerificationFailed:
        return AppLocalization::currentText("检查没通过（" + m_detail + "），Sorvi 停了下来。",
                                            "A check failed (" + m_detail + "), so Sorvi stopped.");
    case Kind::Failed:
        return AppLocalization::currentText("删除没能完成：" + m_detail, "Deleting couldn't finish: " + m_detail);
    case Kind::InUse:
        return AppLocalization::currentText("Cursor 或别的程序正在用这个数据库，请先退出 Cursor。",
                                            "Cursor or another program is using this database. Quit Cursor first.");
    case Kind::LowSpace:
        return AppLocalization::currentText(
            "磁盘可用空间不到 0.5 GB，删除先停了下来。空出一些空间后可以继续。",
            "Less than 0.5 GB of disk space was left, so deleting stopped. It can go on once there's more room.");
    }
    return {};
}

std::string errorDescription(const CursorChatDeletionError& error) {
    // Compiles only while each alternative of the variant has an errorDescription() member.
    return std::visit([](const auto& e) { return e.errorDescription(); }, error);
}

}  // namespace sorvi::codingagents
