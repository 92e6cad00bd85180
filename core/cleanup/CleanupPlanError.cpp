/*
 * Turns a plan error's kind and payload into text, for clients and for item receipts. Every
 * question goes through one constexpr table, read by position: the kind's numeric value is the
 * index, and a compile-time check keeps table and enumeration in step. The table's payload class
 * then decides whether the message is the payload itself, a fixed sentence, or the two joined.
 * Nothing here changes an error, so the calls need no order.
 */
#include "core/cleanup/CleanupPlanError.h"

#include <cerrno>
#include <cstddef>
#include <iterator>

#include "core/scan-model/ReceiptReason.h"

namespace sorvi::cleanup {

namespace {

using K = CleanupPlanError::Kind;

// What an error's payload is: none, the path of the one item the error refuses, or a text
// (a reason, a message) about the plan as a whole.
enum class Payload : std::uint8_t { None, ItemPath, Text };

// One kind: its payload and its fixed message in both languages (empty where the payload is the
// message; a tail behind the payload for the protection list).
struct KindEntry {
    // Read only by kindsInOrder(); lookups go by position and do not compare it.
    K kind;
    Payload payload;
    const char* en;
    const char* zh;
};

// The one table of kinds, in the order of the enumeration.
constexpr KindEntry kKinds[] = {
    {K::OutsideAllowedScope, Payload::ItemPath, "A cleanup item is outside the approved scope.", "有项目不在允许清理的范围内。"},
    {K::SymbolicLink, Payload::ItemPath, "Symbolic links cannot be cleanup plan targets or roots.",
     "符号链接不能作为清理目标或范围。"},
    {K::ProtectedPath, Payload::ItemPath,
     "A protected system or personal-data location cannot be included in a cleanup plan.",
     "受保护的系统或个人数据位置不能被清理。"},
    {K::OnProtectionList, Payload::ItemPath,
     " is on the user's cleanup protection list, or contains something that is. Leave it out, or ask the user to "
     "change the list in Sorvi's Settings.",
     " 在用户的清理保护名单里，或者里面有名单保护的内容。请去掉它，或者请用户在 Sorvi 的设置里修改保护名单。"},
    {K::MissingIdentity, Payload::ItemPath, "A cleanup item no longer exists or has no stable identity.",
     "项目已经不在，或无法确认它的身份。"},
    {K::IdentityConflict, Payload::ItemPath, "A cleanup item changed after the plan was prepared. Prepare a new plan.",
     "项目在准备清理后发生了变化，请重新扫描。"},
    {K::Unreadable, Payload::ItemPath, "A cleanup item could not be read.", "无法读取项目。"},
    {K::Rejected, Payload::Text, "", ""},
    {K::Storage, Payload::Text, "", ""},
    {K::Empty, Payload::None, "Cleanup plan has no items.", "清理计划里没有项目。"},
    {K::UnsupportedSchema, Payload::None, "Cleanup plan schema is unsupported.", "清理计划版本不受支持。"},
    {K::InvalidDestination, Payload::None, "The cleanup destination does not match the reviewed item policy.",
     "清理方式与复核时的项目策略不一致。"},
    {K::ProtectionListUnreadable, Payload::None,
     "Sorvi can't read the user's cleanup protection list file, so it doesn't know what is protected and won't "
     "prepare a cleanup plan. Ask the user to fix it under Protection List in Sorvi's Settings.",
     "Sorvi 读不出用户的清理保护名单文件，不知道哪些位置受保护，所以不会准备清理计划。请用户在 Sorvi "
     "的设置里打开「保护名单」修复它。"},
    {K::Expired, Payload::None, "The cleanup plan expired. Prepare a new plan.", "清理计划已过期，请重新扫描。"},
    {K::Tampered, Payload::None, "The cleanup plan digest does not match its contents.", "清理计划内容与校验值不符。"},
    {K::AlreadyApplying, Payload::None, "The cleanup plan is already being applied.", "这个清理计划正在执行。"},
    {K::ApprovalRequired, Payload::None, "A UI-issued approval token is required.", "需要在 Sorvi 界面中确认后才能清理。"},
    {K::InvalidApproval, Payload::None, "The cleanup approval token is invalid, expired, or already used.",
     "清理确认无效、已过期或已被使用。"},
    {K::Encoding, Payload::Text, "", ""},
};

// Checks position against value, then the length: Encoding is 18, so the table must have 19 rows.
// The length is tied to Encoding, so that kind has to stay the last of the enumeration.
constexpr bool kindsInOrder() {
    for (std::size_t i = 0; i < std::size(kKinds); ++i) {
        if (static_cast<std::size_t>(kKinds[i].kind) != i) return false;
    }
    return std::size(kKinds) == static_cast<std::size_t>(K::Encoding) + 1;
}
static_assert(kindsInOrder(), "kKinds lists every kind once, in the order of the enumeration");

// Indexes without a bounds check, relying on the assertion above and on a kind that is one of the
// enumerators.
constexpr const KindEntry& entryOf(K kind) { return kKinds[static_cast<std::size_t>(kind)]; }

}  // namespace

bool CleanupPlanError::isAboutOneItem() const noexcept {
    // An item kind made with an empty path names no item, so it counts as an error about the whole
    // plan.
    return entryOf(m_kind).payload == Payload::ItemPath && !m_payload.empty();
}

// Equality of two errors rests on this: where it is false, payloads are not compared.
bool CleanupPlanError::hasPayload() const noexcept { return entryOf(m_kind).payload != Payload::None; }

std::string CleanupPlanError::message(scan::AppResolvedLanguage language) const {
    const KindEntry& entry = entryOf(m_kind);
    // The payload comes back unchanged whichever language is asked for; the table's texts for
    // these kinds are empty.
    if (entry.payload == Payload::Text) return m_payload;
    const std::string text = language == scan::AppResolvedLanguage::Chinese ? entry.zh : entry.en;
    // The path comes first because the table's text is a tail that starts with a space: "/a/b"
    // gives "/a/b is on the user's cleanup protection list…".
    if (m_kind == Kind::OnProtectionList) return m_payload + text;
    return text;
}

std::string CleanupPlanError::errorDescription() const { return message(scan::AppLocalization::currentLanguage()); }

std::string CleanupPlanError::receiptReason() const {
    switch (m_kind) {
    case Kind::IdentityConflict: return scan::ReceiptReasons::stored(scan::ReceiptReason::ChangedBeforeRemoval);
    case Kind::Expired: return scan::ReceiptReasons::stored(scan::ReceiptReason::CleanupExpired);
    // Made only of a denied access (scan::ReceiptReasons::deniesReading).
    case Kind::Unreadable: return scan::ReceiptReasons::unreadable(EACCES);
    // Unlike the cases above, this fixes the wording in the language in force at the time of the
    // call.
    default: return errorDescription();
    }
}

}  // namespace sorvi::cleanup
