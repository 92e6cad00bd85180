/*
 * Holds which photos of a scan are marked for removal and turns the marks into a plan and the
 * plan's outcome into a summary. A scan fills the locked set and the report, and from them comes
 * the first selection; toggling, bulk marking and the review then edit that selection. removalPlan
 * copies the marked photos out, a receipt or a library count becomes a RemovalResult, and
 * applyRemoval takes the photos that left out of both report and selection. The group rule reads
 * the locked set and the report together, so both must be current before it runs.
 */
#include "plugins/photo-cleanup/PhotoCleanupState.h"

#include <algorithm>
#include <utility>

#include "core/cleanup/CleanupReceipt.h"
#include "core/cleanup/ReceiptRows.h"
#include "core/cleanup/SkipReasonClassifier.h"
#include "core/scan-model/ScanItem.h"
#include "core/scan-model/SystemMessageText.h"
#include "platform/Paths.h"
#include "plugins/photo-cleanup/PhotoAnalysis.h"
#include "plugins/photo-cleanup/PhotoCleanupTexts.h"

namespace sorvi::photocleanup {

namespace {

// A photo of unknown size adds nothing, so a sum of 0 may mean that no size is known yet.
std::int64_t knownBytes(const std::vector<PhotoItem>& photos) {
    std::int64_t sum = 0;
    for (const auto& photo : photos) sum += photo.byteSize.value_or(0);
    return sum;
}

}  // namespace

// ReviewSession

ReviewSession ReviewSession::starting(PhotoCategory category, const PhotoCleanupReport& report) {
    // The items are copied, so the session keeps its own list and order when the report is later
    // replaced.
    ReviewSession session;
    session.category = category;
    session.items = report.items(category);
    return session;
}

std::string ReviewSession::id() const { return std::string(scan::rawValue(category)); }

bool operator==(const ReviewSession& a, const ReviewSession& b) {
    // The history lengths are compared here so that the loop below can index b.history with a's
    // steps.
    if (a.category != b.category || a.items != b.items || a.index != b.index || a.lastOutcome != b.lastOutcome ||
        a.history.size() != b.history.size())
        return false;
    for (std::size_t step = 0; step < a.history.size(); ++step) {
        const auto& left = a.history[step];
        const auto& right = b.history[step];
        // The four-iterator form also tells apart steps of different length: a plain decision
        // holds one change, a swap within a group two.
        if (!std::equal(left.begin(), left.end(), right.begin(), right.end(),
                        [](const auto& x, const auto& y) { return x.id == y.id; }))
            return false;
    }
    return true;
}

// RemovalPlan

scan::AggregateReclaimable RemovalPlan::estimatedBytes() const {
    // A 0 is not passed on as a bound, because it can stand for photos whose sizes are all
    // unknown.
    return estimate > 0 ? scan::AggregateReclaimable::upperBound(estimate) : scan::AggregateReclaimable::unavailable();
}

std::vector<std::string> RemovalPlan::filePaths() const {
    std::vector<std::string> paths;
    for (const auto& photo : photos)
        if (photo.reference.kind == PhotoItem::Reference::Kind::File) paths.push_back(photo.id());
    return paths;
}

std::vector<std::string> RemovalPlan::assetIdentifiers() const {
    std::vector<std::string> ids;
    for (const auto& photo : photos)
        if (photo.reference.kind == PhotoItem::Reference::Kind::Asset) ids.push_back(photo.id());
    return ids;
}

std::vector<std::shared_ptr<const scan::ScanItem>> RemovalPlan::knownItems() const {
    std::vector<std::shared_ptr<const scan::ScanItem>> items;
    for (const auto& photo : photos) {
        // A file without its identity is passed over here but still listed by filePaths, so this
        // list can be the shorter one.
        if (photo.reference.kind != PhotoItem::Reference::Kind::File || !photo.objectIdentity) continue;
        const auto bytes = photo.byteSize.value_or(0);
        // The link count is left unknown, and a file with another hard link frees nothing when one
        // path goes, so the size is only an upper bound for the reclaimable bytes.
        items.push_back(std::make_shared<const scan::ScanItem>(scan::ScanItemFields{
            .id = scan::ScanItemID::deterministic("photo-cleanup", photo.id()),
            .path = photo.id(),
            .fileIdentity = photo.objectIdentity->fileIdentity,
            .hardLinkCount = std::nullopt,
            .logicalBytes = photo.byteSize ? scan::ByteMeasurement::exact(bytes) : scan::ByteMeasurement::unavailable(),
            .allocatedBytes = photo.byteSize ? scan::ByteMeasurement::exact(bytes) : scan::ByteMeasurement::unavailable(),
            .reclaimableBytes =
                photo.byteSize ? scan::ReclaimableBytes::upperBound(bytes) : scan::ReclaimableBytes::unavailable(),
            .kind = scan::ScanItemKind::File,
            .objectIdentity = photo.objectIdentity}));
    }
    return items;
}

// RemovalResult

RemovalResult RemovalResult::ofReceipt(const cleanup::CleanupExecutionReceipt& receipt) {
    RemovalResult result;
    // Counts receipts, not ids: two paths that standardise to the same id add one entry to the set
    // but 2 here.
    std::int64_t alreadyGone = 0;
    for (const auto& item : receipt.itemReceipts) {
        const std::string id = platform::standardizePath(item.path);
        // Asked before the skipped and failed branches, so that a photo already gone is never
        // listed as kept, whatever its result says.
        if (cleanup::ReceiptRows::isGone(item)) {
            if (item.result == cleanup::CleanupItemResult::Succeeded) {
                result.removed.insert(id);
            } else {
                result.gone.insert(id);
                ++alreadyGone;
            }
            continue;
        }
        if (item.result == cleanup::CleanupItemResult::Skipped) {
            result.kept.push_back({item.path, cleanup::CleanupSkipClassifier::kind(item.reason, item.path)});
        } else if (item.result == cleanup::CleanupItemResult::Failed) {
            result.kept.push_back({item.path, std::nullopt,
                                   item.reason ? scan::SystemMessageText::localized(*item.reason)
                                               : PhotoCleanupTexts::unknownReason()});
        }
    }
    // The receipt's own totals include the photos found gone, so they are taken off. With 3
    // skipped, 1 failed and 2 of those gone, 2 count as failed; the floor of 0 covers totals
    // smaller than the gone count.
    result.failed = std::max<std::int64_t>(receipt.skippedCount + receipt.failedCount - alreadyGone, 0);
    return result;
}

RemovalResult RemovalResult::ofLibrary(const std::vector<std::string>& ids, std::int64_t deletedCount,
                                       const PhotoIdSet& missing) {
    RemovalResult result;
    // The set drops repeated ids, so the deleted count is compared with distinct photos: for a, a,
    // b a count of 2 means all were removed.
    const PhotoIdSet requested(ids.begin(), ids.end());
    if (deletedCount == static_cast<std::int64_t>(requested.size())) {
        result.removed = requested;
        return result;
    }
    // Going through the requested ids leaves out missing ones nobody asked for. With 5 requested,
    // a count of 3 and 2 of the five missing, 2 are removed and 3 failed.
    for (const auto& id : requested)
        if (missing.contains(id)) result.removed.insert(id);
    // Counted from what is still there, so that no photo is counted removed and failed at once.
    result.failed = static_cast<std::int64_t>(requested.size() - result.removed.size());
    return result;
}

RemovalResult RemovalResult::declinedInPhotos() {
    RemovalResult result;
    result.declined = true;
    return result;
}

// PhotoCleanupState

PhotoCategory PhotoCleanupState::applyScan(PhotoCleanupReport scanned, Instant now) {
    // The order matters: the locked set and the default selection are read from `scanned` before
    // it is moved into the report, and keepingOnePerGroup needs both the new locked set and the
    // new report.
    locked.clear();
    for (const auto& photo : scanned.all)
        if (photo.isLocked()) locked.insert(photo.id());
    const PhotoIdSet chosen = PhotoAnalysis::defaultSelection(scanned, now);
    report = std::move(scanned);
    selection = keepingOnePerGroup(chosen);
    lastCleanup.reset();
    sizeRequests.clear();
    // The order of findingCategories decides which category is shown when several have photos.
    for (const auto category : findingCategories)
        if (!report->items(category).empty()) return category;
    return PhotoCategory::All;
}

// The asked sizes can stay: without a report no photo counts as marked, and applyScan empties that
// set for the next one.
void PhotoCleanupState::clearForSourceChange() {
    report.reset();
    selection.clear();
    locked.clear();
    lastCleanup.reset();
}

PhotoIdSet PhotoCleanupState::keepingOnePerGroup(const PhotoIdSet& ids) const {
    // Locked photos go out before the group rule, so a locked photo counts as one its group keeps.
    // For a group A, B, C with C locked, marking all three leaves A and B, and the group is not
    // wholly marked.
    PhotoIdSet open = ids;
    for (const auto& id : locked) open.erase(id);
    return PhotoAnalysis::keepingOnePerGroup(open, report ? report->similarGroups : std::vector<SimilarGroup>{});
}

std::vector<PhotoItem> PhotoCleanupState::itemsIn(PhotoCategory category) const {
    return report ? report->items(category) : std::vector<PhotoItem>{};
}

// The pointer leads into the report, so it must not be held across anything that replaces the
// report, such as applySizes or applyRemoval.
const SimilarGroup* PhotoCleanupState::groupOf(const std::string& id) const {
    if (!report) return nullptr;
    for (const auto& group : report->similarGroups)
        for (const auto& photo : group.items)
            if (photo.id() == id) return &group;
    return nullptr;
}

void PhotoCleanupState::toggle(const PhotoItem& photo) {
    // Unmarking comes first and needs no rule, since a group can only gain a kept photo by it.
    if (selection.erase(photo.id()) > 0) return;
    if (photo.removalRefusal) {
        notice = photo.removalRefusal->text();
        return;
    }
    PhotoIdSet marked = selection;
    marked.insert(photo.id());
    // The photo given back need not be the one toggled. In a group A, B with A marked, toggling B
    // gives A back and marks B without a notice; with B marked, toggling A gives A back, and the
    // notice explains it.
    selection = keepingOnePerGroup(marked);
    if (!selection.contains(photo.id())) notice = PhotoCleanupTexts::keepsOnePerGroup();
}

void PhotoCleanupState::selectAll(PhotoCategory category) {
    if (!report || category == PhotoCategory::All) return;
    PhotoIdSet marked = selection;
    if (category == PhotoCategory::Similar) {
        // Starts at 1 to leave each group's first photo out. If that one was marked already, the
        // whole group is marked now, and keepingOnePerGroup gives it back.
        for (const auto& group : report->similarGroups)
            for (std::size_t i = 1; i < group.items.size(); ++i) marked.insert(group.items[i].id());
    } else {
        for (const auto& photo : report->items(category)) marked.insert(photo.id());
    }
    selection = keepingOnePerGroup(marked);
}

void PhotoCleanupState::deselectAll(PhotoCategory category) {
    if (!report) return;
    for (const auto& photo : report->items(category)) selection.erase(photo.id());
}

std::int64_t PhotoCleanupState::selectedCount(PhotoCategory category) const {
    if (category == PhotoCategory::All) return static_cast<std::int64_t>(selection.size());
    const auto photos = itemsIn(category);
    return std::count_if(photos.begin(), photos.end(), [&](const PhotoItem& p) { return selection.contains(p.id()); });
}

std::int64_t PhotoCleanupState::totalBytes(PhotoCategory category) const {
    const auto photos = itemsIn(category);
    // The total over everything is given only when every size is known, while a single category
    // adds up what it has: sizes 5, unknown and 7 give 0 for All and 12 for a category.
    if (category == PhotoCategory::All &&
        (photos.empty() || std::any_of(photos.begin(), photos.end(), [](const PhotoItem& p) { return !p.byteSize; })))
        return 0;
    return knownBytes(photos);
}

std::vector<PhotoItem> PhotoCleanupState::selectedItems() const {
    std::vector<PhotoItem> marked;
    if (!report) return marked;
    // Walking the report gives its order and passes over marked ids that it does not list.
    for (const auto& photo : report->all)
        if (selection.contains(photo.id())) marked.push_back(photo);
    return marked;
}

std::int64_t PhotoCleanupState::selectedBytes() const { return knownBytes(selectedItems()); }

std::vector<PhotoItem> PhotoCleanupState::takePendingSizeRequests() {
    std::vector<PhotoItem> pending;
    // Moves from the temporary copies that selectedItems returned, so the report keeps its photos.
    // The ids are noted afterwards from `pending`, and a photo whose size never arrives is not
    // asked for again until the next scan.
    for (auto& photo : selectedItems())
        if (!photo.byteSize && !sizeRequests.contains(photo.id())) pending.push_back(std::move(photo));
    for (const auto& photo : pending) sizeRequests.insert(photo.id());
    return pending;
}

void PhotoCleanupState::applySizes(const PhotoSizeTable& sizes) {
    // Sizes that arrive without a report are dropped. Photos already copied into a review or a
    // plan keep the sizes they had.
    if (!sizes.empty() && report) report = report->withSizes(sizes);
}

void PhotoCleanupState::decideReview(bool remove) {
    if (!review || review->index >= review->items.size()) return;
    ReviewSession next = *review;
    const std::string current = next.items[next.index].id();
    // The mark is noted before anything changes, and the step is stored even when the decision
    // changes nothing, so that each undo goes back exactly one photo.
    ReviewSession::Step step{{current, selection.contains(current)}};
    auto outcome = ReviewSession::Outcome::Plain;
    if (!remove || locked.contains(current)) {
        selection.erase(current);
    } else if (!selection.contains(current)) {
        const SimilarGroup* group = groupOf(current);
        // A photo without a group goes the same way as one whose group still has another unmarked
        // photo.
        const bool othersMarked =
            group != nullptr && std::all_of(group->items.begin(), group->items.end(), [&](const PhotoItem& p) {
                return p.id() == current || selection.contains(p.id());
            });
        if (!othersMarked) {
            // Marked unless it is the file of a photo its group keeps (one file, two paths).
            PhotoIdSet marked = selection;
            marked.insert(current);
            // The rule's answer is only a test here. Taking over its whole set could unmark other
            // photos that the step does not record, and undo could not bring them back.
            if (keepingOnePerGroup(marked).contains(current)) {
                selection.insert(current);
            } else {
                outcome = ReviewSession::Outcome::KeptLastInGroup;
            }
        } else {
            // Only a photo still to come may take over as the kept one, so earlier decisions
            // stand. In a group A, B, C with B and C marked, removing A unmarks B and leaves A and
            // C; removing B then unmarks C; removing C finds no later photo and C stays unmarked.
            PhotoIdSet later;
            for (std::size_t i = next.index + 1; i < next.items.size(); ++i) later.insert(next.items[i].id());
            const auto kept = std::find_if(group->items.begin(), group->items.end(), [&](const PhotoItem& p) {
                return p.id() != current && later.contains(p.id());
            });
            if (kept != group->items.end()) {
                // Its earlier mark is known to be true, because this branch runs only when all
                // others in the group are marked.
                step.push_back({kept->id(), true});
                selection.erase(kept->id());
                selection.insert(current);
                outcome = ReviewSession::Outcome::KeptNextInGroup;
            } else {
                outcome = ReviewSession::Outcome::KeptLastInGroup;
            }
        }
    }
    next.history.push_back(std::move(step));
    next.index += 1;
    next.lastOutcome = outcome;
    review = std::move(next);
}

void PhotoCleanupState::undoReview() {
    if (!review || review->history.empty()) return;
    ReviewSession next = *review;
    const ReviewSession::Step step = std::move(next.history.back());
    next.history.pop_back();
    // Restores only the photos this step touched, so marks changed elsewhere since then stay as
    // they are.
    for (const auto& change : step) {
        if (change.wasSelected) {
            selection.insert(change.id);
        } else {
            selection.erase(change.id);
        }
    }
    next.index = next.index > 0 ? next.index - 1 : 0;
    next.lastOutcome = ReviewSession::Outcome::Plain;
    review = std::move(next);
}

std::optional<RemovalPlan> PhotoCleanupState::removalPlan() const {
    if (!report) return std::nullopt;
    // The rule is applied once more, because `selection` is public and undoReview writes to it
    // without the rule.
    const PhotoIdSet marked = keepingOnePerGroup(selection);
    RemovalPlan plan;
    plan.kind = report->source;
    for (const auto& photo : report->all)
        if (marked.contains(photo.id())) plan.photos.push_back(photo);
    if (plan.photos.empty()) return std::nullopt;
    plan.estimate = knownBytes(plan.photos);
    return plan;
}

void PhotoCleanupState::applyRemoval(const RemovalPlan& plan, const RemovalResult& result) {
    // Returns before the report, the marks and the last summary are touched, so the person can try
    // again with the same selection.
    if (result.declined) {
        notice = PhotoCleanupTexts::declinedInPhotos();
        return;
    }
    PhotoIdSet leaving = result.gone;
    leaving.insert(result.removed.begin(), result.removed.end());
    if (report) report = report->removing(leaving);
    for (const auto& id : leaving) selection.erase(id);
    CleanupSummary summary;
    summary.source = plan.kind;
    summary.failed = result.failed;
    summary.kept = result.kept;
    // Counted from the plan, because the removed photos have left the report by now. For A of 5
    // bytes and B of unknown size removed and C found gone, the count is 2, the bytes 5, and C is
    // listed as gone.
    for (const auto& photo : plan.photos) {
        if (result.gone.contains(photo.id())) summary.gone.push_back(photo.id());
        if (!result.removed.contains(photo.id())) continue;
        ++summary.count;
        summary.bytes += photo.byteSize.value_or(0);
    }
    lastCleanup = summary;
}

// The marks and the report stay as they were in both cases, so the same removal can be asked for
// again.
void PhotoCleanupState::applyRemovalFailure(bool busy, const std::string& message) {
    if (busy) {
        notice.reset();
    } else {
        notice = PhotoCleanupTexts::cleanupDidNotFinish(message);
    }
}

}  // namespace sorvi::photocleanup
