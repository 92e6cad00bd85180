#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>

#include "core/cleanup/CleanupReceipt.h"

namespace sorvi::cleanup {

// The receipt a page shows after a removal: the one way every page makes what its receipt banner
// reads (and what the automation prints), so that every page tells the same truth:
// - requested = succeeded + failed + skipped;
// - a row that kept an item is never counted as succeeded;
// - the item receipts are the removal's own, never edited, so the Trash note and Open Trash
//   follow whatever went to the Trash, and Kept and Already gone name what they are.
// A page hands the removal's receipt over as it came and says only how it counts. Pure.
class ShownReceipt {
public:
    // How a page counts what it offered.
    enum class Counting {
        // One per item receipt: the removal named every item the page asked for.
        ByItem,
        // One per row of the page, a row holding several items (`Options::rowOf`): a row fails
        // when one of its items failed, is skipped when one of its items stayed or when none
        // went, and succeeds otherwise (what of it was already gone did not stay).
        ByRow,
        // As the removal counted: a removal that counted its rows itself, by the rule above,
        // with receipts of entries beside those of its rows. Only `requestedCount` is made the
        // sum of the three.
        AsCounted,
    };

    struct Options {
        Counting counting = Counting::ByItem;
        // The key of the row that holds an item's path (ByRow); none: the item is a row of its own.
        std::function<std::optional<std::string>(const std::string& path)> rowOf;
        // Items the page tells in a line of its own (an application its package manager
        // uninstalled for good, that no Trash holds): left out of the counts and the items.
        std::set<std::string> toldApart;
        // A page's own reason in the page's language; none: the reason as stored (the banner
        // gives a stored reason of a known kind its kind's title in the page's language).
        std::function<std::optional<std::string>(const std::string& reason)> ownReasonText;
    };

    [[nodiscard]] static ShownReceipt of(const CleanupExecutionReceipt& receipt, const Options& options);
    [[nodiscard]] static ShownReceipt of(const CleanupExecutionReceipt& receipt) { return of(receipt, Options{}); }

    [[nodiscard]] const CleanupExecutionReceipt& receipt() const noexcept { return m_receipt; }

    // The same receipt for a banner of a removal of very many items: the plain successes after
    // the first left out, which nothing the banner shows reads (the counts stay, and one success
    // still tells that something went to the Trash).
    [[nodiscard]] ShownReceipt forBanner() const;

    friend bool operator==(const ShownReceipt&, const ShownReceipt&) = default;

private:
    explicit ShownReceipt(CleanupExecutionReceipt receipt) : m_receipt(std::move(receipt)) {}

    CleanupExecutionReceipt m_receipt;
};

}  // namespace sorvi::cleanup
