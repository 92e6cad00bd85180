#include "core/scan-model/ReceiptReason.h"

#include <cerrno>
#include <cstring>
#include <utility>

namespace sorvi::scan {

namespace {

constexpr bool tableInCodeOrder() {
    for (std::size_t i = 0; i < kReceiptReasons.size(); ++i) {
        if (static_cast<std::size_t>(kReceiptReasons[i].code) != i) return false;
    }
    return true;
}
static_assert(tableInCodeOrder(), "kReceiptReasons lists every code once, in the order of the enum");
static_assert(kReceiptReasons.back().code == ReceiptReason::WentWithFolderAbove, "the table ends with the last code");

// Texts receipts and history records were stored with before a code's English took its present
// wording. A reworded reason adds its old text here, so records already stored keep their
// code, their Chinese and their group.
constexpr std::pair<std::string_view, ReceiptReason> kFormerWordings[] = {
    {"changed since the scan", ReceiptReason::ChangedSinceScan},
    // The plan errors' own messages, stored in the language in force before receipts took the
    // page's advice.
    {"A cleanup item changed after the plan was prepared. Prepare a new plan.", ReceiptReason::ChangedBeforeRemoval},
    {"项目在准备清理后发生了变化，请重新扫描。", ReceiptReason::ChangedBeforeRemoval},
    {"The cleanup plan expired. Prepare a new plan.", ReceiptReason::CleanupExpired},
    {"清理计划已过期，请重新扫描。", ReceiptReason::CleanupExpired},
};

}  // namespace

std::optional<ReceiptReason> ReceiptReasons::fromStored(std::string_view text) {
    for (const ReceiptReasonEntry& reason : kReceiptReasons) {
        if (reason.english == text) return reason.code;
    }
    for (const auto& [former, code] : kFormerWordings) {
        if (former == text) return code;
    }
    return std::nullopt;
}

bool ReceiptReasons::deniesReading(int errorNumber) noexcept { return errorNumber == EACCES; }

std::string ReceiptReasons::unreadable(std::string_view cause) {
    std::string reason = stored(ReceiptReason::Unreadable);
    if (!cause.empty()) reason.append(": ").append(cause);
    return reason;
}

std::string ReceiptReasons::unreadable(int errorNumber) {
    return unreadable(errorNumber != 0 ? std::string_view(std::strerror(errorNumber)) : std::string_view());
}

}  // namespace sorvi::scan
