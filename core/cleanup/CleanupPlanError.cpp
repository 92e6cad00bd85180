#include "core/cleanup/CleanupPlanError.h"

namespace sorvi::cleanup {

namespace {

struct Texts {
    const char* en;
    const char* zh;
};

Texts fixedTexts(CleanupPlanError::Kind kind) {
    using K = CleanupPlanError::Kind;
    switch (kind) {
        case K::OutsideAllowedScope:
            return {"A cleanup item is outside the approved scope.", "有项目不在允许清理的范围内。"};
        case K::SymbolicLink:
            return {"Symbolic links cannot be cleanup plan targets or roots.", "符号链接不能作为清理目标或范围。"};
        case K::ProtectedPath:
            return {"A protected system or personal-data location cannot be included in a cleanup plan.",
                    "受保护的系统或个人数据位置不能被清理。"};
        case K::OnProtectionList:
            return {" is on the user's cleanup protection list, or contains something that is. Leave it out, or ask "
                    "the user to change the list in Sorvi's Settings.",
                    " 在用户的清理保护名单里，或者里面有名单保护的内容。请去掉它，或者请用户在 Sorvi 的设置里修改保护名单。"};
        case K::MissingIdentity:
            return {"A cleanup item no longer exists or has no stable identity.", "项目已经不在，或无法确认它的身份。"};
        case K::IdentityConflict:
            return {"A cleanup item changed after the plan was prepared. Prepare a new plan.",
                    "项目在准备清理后发生了变化，请重新扫描。"};
        case K::Empty:
            return {"Cleanup plan has no items.", "清理计划里没有项目。"};
        case K::UnsupportedSchema:
            return {"Cleanup plan schema is unsupported.", "清理计划版本不受支持。"};
        case K::InvalidDestination:
            return {"The cleanup destination does not match the reviewed item policy.", "清理方式与复核时的项目策略不一致。"};
        case K::ProtectionListUnreadable:
            return {"Sorvi can't read the user's cleanup protection list file, so it doesn't know what is protected and "
                    "won't prepare a cleanup plan. Ask the user to fix it under Protection List in Sorvi's Settings.",
                    "Sorvi 读不出用户的清理保护名单文件，不知道哪些位置受保护，所以不会准备清理计划。请用户在 Sorvi "
                    "的设置里打开「保护名单」修复它。"};
        case K::Expired:
            return {"The cleanup plan expired. Prepare a new plan.", "清理计划已过期，请重新扫描。"};
        case K::Tampered:
            return {"The cleanup plan digest does not match its contents.", "清理计划内容与校验值不符。"};
        case K::AlreadyApplying:
            return {"The cleanup plan is already being applied.", "这个清理计划正在执行。"};
        case K::ApprovalRequired:
            return {"A UI-issued approval token is required.", "需要在 Sorvi 界面中确认后才能清理。"};
        case K::InvalidApproval:
            return {"The cleanup approval token is invalid, expired, or already used.", "清理确认无效、已过期或已被使用。"};
        case K::Rejected:
        case K::Storage:
        case K::Encoding:
            break;
    }
    return {"", ""};
}

}  // namespace

bool CleanupPlanError::isAboutOneItem() const noexcept {
    switch (m_kind) {
        case Kind::OutsideAllowedScope:
        case Kind::SymbolicLink:
        case Kind::ProtectedPath:
        case Kind::OnProtectionList:
        case Kind::MissingIdentity:
        case Kind::IdentityConflict: return !m_payload.empty();
        default: return false;
    }
}

bool CleanupPlanError::hasPayload() const noexcept {
    switch (m_kind) {
        case Kind::OutsideAllowedScope:
        case Kind::SymbolicLink:
        case Kind::ProtectedPath:
        case Kind::OnProtectionList:
        case Kind::MissingIdentity:
        case Kind::IdentityConflict:
        case Kind::Rejected:
        case Kind::Storage:
        case Kind::Encoding:
            return true;
        default:
            return false;
    }
}

std::string CleanupPlanError::message(scan::AppResolvedLanguage language) const {
    if (m_kind == Kind::Rejected || m_kind == Kind::Storage || m_kind == Kind::Encoding) return m_payload;
    const Texts texts = fixedTexts(m_kind);
    const std::string text = language == scan::AppResolvedLanguage::Chinese ? texts.zh : texts.en;
    if (m_kind == Kind::OnProtectionList) return m_payload + text;
    return text;
}

std::string CleanupPlanError::errorDescription() const { return message(scan::AppLocalization::currentLanguage()); }

}  // namespace sorvi::cleanup
