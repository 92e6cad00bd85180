#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/scan-model/AggregateReclaimable.h"
#include "core/scan-model/AppLocalization.h"
#include "core/scan-model/ReceiptReason.h"
#include "plugins/photo-cleanup/PhotoCategory.h"
#include "plugins/photo-cleanup/PhotoCleanupReport.h"
#include "plugins/photo-cleanup/PhotoItem.h"
#include "plugins/photo-cleanup/PhotoSourceKind.h"

namespace sorvi::scan {
class ScanItem;
}
namespace sorvi::cleanup {
struct CleanupExecutionReceipt;
}

namespace sorvi::photocleanup {

// A photo a removal asked for and left where it was, and why: the kind of a skipped photo (its
// title and explanation are the kind's), or none for one the Trash refused, told by the refusal's
// message.
struct KeptPhoto {
    std::string path;
    std::optional<scan::SkipGroup> kind;
    scan::LocalizedText message{};

    friend bool operator==(const KeptPhoto&, const KeptPhoto&) = default;
};

// The outcome of the last finished removal.
struct CleanupSummary {
    std::int64_t count = 0;   // photos removed
    std::int64_t bytes = 0;   // their known sizes (unknown ones count 0)
    std::int64_t failed = 0;  // photos asked for and not removed
    PhotoSourceKind source = PhotoSourceKind::Folders;
    // The files among the failed ones that the receipt names, in its order.
    std::vector<KeptPhoto> kept{};
    // The photos another program had removed before the removal came to them, by path.
    std::vector<std::string> gone{};

    friend bool operator==(const CleanupSummary&, const CleanupSummary&) = default;
};

// A one-by-one review of one category. Its identity is the category's raw value.
struct ReviewSession {
    // What the last decision did: applied as asked; marked the photo and unmarked a later photo
    // of its group so that the group keeps one; left the photo unmarked because it is the last
    // one its group keeps.
    enum class Outcome { Plain, KeptNextInGroup, KeptLastInGroup };
    // A photo a decision changed and whether it was marked before.
    struct Change {
        std::string id;
        bool wasSelected = false;
    };
    using Step = std::vector<Change>;

    PhotoCategory category = PhotoCategory::Similar;
    std::vector<PhotoItem> items;
    // The photo under review; items.size() once every photo is decided.
    std::size_t index = 0;
    std::vector<Step> history;
    Outcome lastOutcome = Outcome::Plain;

    // A session at its first photo over the category's photos of the report.
    [[nodiscard]] static ReviewSession starting(PhotoCategory category, const PhotoCleanupReport& report);
    [[nodiscard]] std::string id() const;

    // Histories compare by the ids of their steps; the wasSelected flags are not compared.
    friend bool operator==(const ReviewSession& a, const ReviewSession& b);
};

// The photos one removal takes and what it tells the service about them.
struct RemovalPlan {
    PhotoSourceKind kind = PhotoSourceKind::Folders;
    // Newest first, as the report lists them.
    std::vector<PhotoItem> photos;
    // Their known sizes (unknown ones count 0).
    std::int64_t estimate = 0;

    // An upper bound of the estimate; unavailable when it is 0.
    [[nodiscard]] scan::AggregateReclaimable estimatedBytes() const;
    // The paths of the photos that are files (library assets left out).
    [[nodiscard]] std::vector<std::string> filePaths() const;
    // The local identifiers of the library photos.
    [[nodiscard]] std::vector<std::string> assetIdentifiers() const;
    // Each file as it was listed (path, whole identity, size), so that the host leaves a file
    // that was replaced since the scan where it is. A file listed without its whole identity
    // has no item: the host then leaves it where it is too.
    [[nodiscard]] std::vector<std::shared_ptr<const scan::ScanItem>> knownItems() const;
};

// What a removal did.
struct RemovalResult {
    PhotoIdSet removed;
    // Photos the removal found already gone: they leave the page with the removed ones.
    PhotoIdSet gone;
    std::int64_t failed = 0;
    bool declined = false;
    // The files the receipt names as skipped or failed, with why they stayed.
    std::vector<KeptPhoto> kept{};

    // The paths of the succeeded item receipts, standardised as the photo ids are; a photo found
    // already gone leaves the page without counting as removed or failed; every other skipped or
    // failed item counts as failed and is kept with its reason: a skipped item's reason group, a
    // failed item's message.
    [[nodiscard]] static RemovalResult ofReceipt(const cleanup::CleanupExecutionReceipt& receipt);
    // A library removal: all removed when the count matches, else the ids whose assets are
    // gone. The failed count is the requested ids that were not removed.
    [[nodiscard]] static RemovalResult ofLibrary(const std::vector<std::string>& ids, std::int64_t deletedCount,
                                                 const PhotoIdSet& missing);
    [[nodiscard]] static RemovalResult declinedInPhotos();
};

// The feature's state that holds no service: the report, the marked photos with the rule that
// every group of similar photos keeps one, the review, the last removal and the notice.
// Plain data plus the operations on it; the QObject model owns one and runs the tasks.
class PhotoCleanupState {
public:
    std::optional<PhotoCleanupReport> report;
    PhotoIdSet selection;
    std::optional<CleanupSummary> lastCleanup;
    std::optional<scan::LocalizedText> notice;
    std::optional<ReviewSession> review;
    // Ids whose byte size was already asked of a source since the last scan.
    PhotoIdSet sizeRequests;
    // The photos of the report the removal road will refuse (PhotoItem::removalRefusal): never
    // marked, whatever asks.
    PhotoIdSet locked;

    // Takes a finished scan: its default selection at `now`, no last removal, no size asked.
    // Gives the category to show: the first finding category with a photo, else All.
    PhotoCategory applyScan(PhotoCleanupReport scanned, Instant now);
    // The source changed: no report, nothing marked, no last removal.
    void clearForSourceChange();

    // `ids` without the locked photos and with every wholly marked group giving back its first
    // photo: what may stay marked.
    [[nodiscard]] PhotoIdSet keepingOnePerGroup(const PhotoIdSet& ids) const;

    // A locked photo stays unmarked, and the notice tells why.
    void toggle(const PhotoItem& photo);
    void selectAll(PhotoCategory category);
    void deselectAll(PhotoCategory category);
    [[nodiscard]] std::int64_t selectedCount(PhotoCategory category) const;
    [[nodiscard]] std::int64_t totalBytes(PhotoCategory category) const;
    [[nodiscard]] std::vector<PhotoItem> selectedItems() const;
    [[nodiscard]] std::int64_t selectedBytes() const;

    // The marked photos without a size that were not asked for yet; they count as asked from
    // now on.
    [[nodiscard]] std::vector<PhotoItem> takePendingSizeRequests();
    void applySizes(const PhotoSizeTable& sizes);

    // Remove on a locked photo keeps it, as Keep does.
    void decideReview(bool remove);
    void undoReview();

    // What a removal would take now; nothing without a report or marked photo.
    [[nodiscard]] std::optional<RemovalPlan> removalPlan() const;
    // A removal finished: narrows the report as it is now (sizes that arrived meanwhile stay).
    void applyRemoval(const RemovalPlan& plan, const RemovalResult& result);
    // A removal failed: busy clears the notice, anything else explains it.
    void applyRemovalFailure(bool busy, const std::string& message);

private:
    [[nodiscard]] std::vector<PhotoItem> itemsIn(PhotoCategory category) const;
    [[nodiscard]] const SimilarGroup* groupOf(const std::string& id) const;
};

}  // namespace sorvi::photocleanup
