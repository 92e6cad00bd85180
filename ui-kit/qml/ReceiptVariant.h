#pragma once

#include <QVariantMap>

#include <memory>

namespace sorvi::cleanup {
struct CleanupExecutionReceipt;
class ShownReceipt;
}  // namespace sorvi::cleanup

namespace sorvi::kit {

// A page's receipt sealed for the receipt banner (ReceiptBannerModel::receipt): made only by
// receiptVariant, of a cleanup::ShownReceipt, the one way a page counts and names what its
// removal did. The banner reads its receipt from the seal alone, so a map a page builds itself,
// right or wrong, shows nothing. A seal made by default holds no receipt. Shared, never changed.
class SealedReceipt {
public:
    SealedReceipt() = default;

    // The receipt, or null for a seal made by default.
    [[nodiscard]] const cleanup::CleanupExecutionReceipt* receipt() const noexcept { return m_receipt.get(); }

    // Two seals of equal receipts are equal.
    friend bool operator==(const SealedReceipt& a, const SealedReceipt& b);

private:
    friend QVariantMap receiptVariant(const cleanup::ShownReceipt& shown);
    explicit SealedReceipt(std::shared_ptr<const cleanup::CleanupExecutionReceipt> receipt)
        : m_receipt(std::move(receipt)) {}

    std::shared_ptr<const cleanup::CleanupExecutionReceipt> m_receipt;
};

// The key of the seal in a page's receipt map.
inline constexpr const char* kSealedReceiptKey = "sealed";

// A removal receipt as a page hands it to its receipt banner and prints it: the seal the banner
// reads (kSealedReceiptKey), and for whoever prints the receipt the four counts, the estimate
// before (`kind` exact / upperBound / unavailable and `bytes`), the destination and one map per
// item (`path`, `result`, `reason` when there is one, and `removedCount` and `removedBytes` for
// an item removed in part). A page's receipt comes only through cleanup::ShownReceipt, which
// makes every page count and name what went alike.
[[nodiscard]] QVariantMap receiptVariant(const cleanup::ShownReceipt& shown);

}  // namespace sorvi::kit
