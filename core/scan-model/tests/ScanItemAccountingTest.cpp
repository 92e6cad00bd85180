/*
 * Pins down how scan items that may overlap are reduced to totals that count nothing twice.
 * ScanItemAccounting groups rows by normalised path and merges each group, then gathers the paths
 * by file identity, so hard links become one object. CapacitySummary reduces the resulting byte
 * sums and counts to a single AggregateReclaimable: exact, an upper bound, or unavailable. The
 * later tests add the rules for summing separate sets, for links, for snapshots and for the JSON
 * forms. Throughout, missing or conflicting facts weaken a figure instead of being guessed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/scan-model/CapacitySummary.h"
#include "core/scan-model/ScanItemAccounting.h"
#include "core/scan-model/ScanItemJson.h"

namespace sorvi::scan {
namespace {

using nlohmann::json;
using R = ReclaimableBytes;
using B = ByteMeasurement;

// These two dispositions supply the allowed and blocked sides of the cases below. kAllowed is also
// the default in item(), so a test that names no disposition is about items that may be deleted.
const DeletionDisposition kAllowed = DeletionDisposition::allowed(DeletionMethod::Permanent, DeletionRationale::RegenerableData);
const DeletionDisposition kBlocked = DeletionDisposition::blocked(NonDeletableRationale::SourcePolicy);

// Builds a file item with fixed defaults so that a case spells out just the fields it is about.
// The id comes from the path as written, so two spellings of one path carry different ids. The
// allocated size is 4096 in each item, whatever the reclaimable value; expectations on
// allocatedBytes rely on that.
ScanItem item(std::string path, std::optional<FileIdentity> identity, R reclaimable,
              DeletionDisposition disposition = kAllowed, std::optional<std::uint64_t> links = std::nullopt,
              B logical = B::exact(100), DeletionRisk risk = DeletionRisk::Safe) {
    // No normalising happens here: the path goes in as given, which lets tests feed "/a/./b" or
    // "/a//b/" and see the accounting bring them together.
    return ScanItem({.id = ScanItemID(path),
                     .path = path,
                     .fileIdentity = identity,
                     .hardLinkCount = links,
                     .logicalBytes = logical,
                     .allocatedBytes = B::exact(4096),
                     .reclaimableBytes = reclaimable,
                     .deletionDisposition = disposition,
                     .risk = risk,
                     .source = ScanItemSource::smartCleanup(),
                     .kind = ScanItemKind::File});
}

// Shorthand for the expected summary: three byte sums (exact, upper bound, shared), then four
// counts (upper bound, shared, unavailable, blocked). The seven arguments have one type, so a
// swapped pair still compiles; keep this order in step with ReclaimableSummary, which is filled by
// position.
ScanItemAccounting::ReclaimableSummary summary(std::int64_t exact, std::int64_t upper, std::int64_t shared,
                                               std::int64_t upperCount, std::int64_t sharedCount,
                                               std::int64_t unavailable, std::int64_t blocked) {
    return {exact, upper, shared, upperCount, sharedCount, unavailable, blocked};
}

TEST(ScanItemAccountingTest, CountsPathsAndObjectsOnce) {
    const FileIdentity id1{1, 10};
    const auto a = item("/a/b", id1, R::exact(100));
    // Four rows, three spellings, one file: "/a/./b" and "/a//b/" both normalise to "/a/b". The
    // bytes must therefore be 100 and 4096, not four times that, while rowCount still reports the
    // 4 rows handed in.
    const std::vector<ScanItem> twice = {a, a, item("/a/./b", id1, R::exact(100)), item("/a//b/", id1, R::exact(100))};
    const auto result = ScanItemAccounting::aggregate(twice);
    EXPECT_EQ(result.rowCount, 4);
    EXPECT_EQ(result.uniquePathCount, 1);
    EXPECT_EQ(result.uniqueObjectCount, 1);
    EXPECT_EQ(result.unidentifiedPathCount, 0);
    EXPECT_EQ(result.logicalBytes, B::exact(100));
    EXPECT_EQ(result.allocatedBytes, B::exact(4096));
    EXPECT_EQ(result.reclaimable, summary(100, 0, 0, 0, 0, 0, 0));

    // No items means a known zero, not an unknown amount: sums start at exact(0) and the folded
    // figure is exact(0) rather than unavailable.
    const auto empty = ScanItemAccounting::aggregate({});
    EXPECT_EQ(empty, ScanItemAccounting{});
    EXPECT_EQ(empty.logicalBytes, B::exact(0));
    EXPECT_EQ(CapacitySummary::aggregate({}).reclaimable, AggregateReclaimable::exact(0));
}

TEST(ScanItemAccountingTest, HardLinksAreOneObjectAndExactOnlyWhenEveryLinkIsAllowed) {
    const FileIdentity id{1, 10};
    // The reason states that the object has two links. Removing one of them frees nothing while
    // the other remains, so the 100 bytes become exact only when two allowed paths to this
    // identity are present.
    const R shared = R::shared(100, SharedAllocationReason::hardLinks(2));
    struct Case {
        const char* name;
        std::vector<ScanItem> items;
        ScanItemAccounting::ReclaimableSummary expected;
        AggregateReclaimable aggregate;
    };
    // With both links allowed the object counts 100 once, not 200. With one of two links present,
    // the 100 moves to the shared upper bound. A blocked second link keeps that bound but adds a
    // blocked item, which makes the folded figure unavailable; an unevaluated one leaves no bytes
    // and one unavailable entry. In the last case the items claim exact(100), yet their link count
    // of 3 against 2 paths given turns it into a shared bound of 100.
    const std::vector<Case> cases = {
        {"both links allowed", {item("/a/x", id, shared), item("/a/y", id, shared)}, summary(100, 0, 0, 0, 0, 0, 0),
         AggregateReclaimable::exact(100)},
        {"one link given", {item("/a/x", id, shared)}, summary(0, 0, 100, 0, 1, 0, 0), AggregateReclaimable::upperBound(100)},
        {"one link blocked", {item("/a/x", id, shared), item("/a/y", id, shared, kBlocked)}, summary(0, 0, 100, 0, 1, 0, 1),
         AggregateReclaimable::unavailable()},
        {"one link not evaluated",
         {item("/a/x", id, shared), item("/a/y", id, shared, DeletionDisposition::notEvaluated())},
         summary(0, 0, 0, 0, 0, 1, 0), AggregateReclaimable::unavailable()},
        {"three links, two given", {item("/a/x", id, R::exact(100), kAllowed, 3u), item("/a/y", id, R::exact(100), kAllowed, 3u)},
         summary(0, 0, 100, 0, 1, 0, 0), AggregateReclaimable::upperBound(100)},
    };
    // Each case is one object however many paths lead to it. Both results are checked because the
    // summary keeps the bytes and counts apart, while the folded figure shows which counts cancel
    // the amount.
    for (const auto& c : cases) {
        const auto result = ScanItemAccounting::aggregate(c.items);
        EXPECT_EQ(result.uniqueObjectCount, 1) << c.name;
        EXPECT_EQ(result.reclaimable, c.expected) << c.name;
        EXPECT_EQ(CapacitySummary::aggregate(c.items).reclaimable, c.aggregate) << c.name;
    }
}

TEST(ScanItemAccountingTest, ContradictionsAtOnePathBlockTheMergedItem) {
    // One path reported with inodes 10 and 11 can't be described truthfully by either row, so the
    // merged path loses its identity and is blocked. That gives 2 paths, 1 of them unidentified,
    // and a blocked count of 1, while "/b" still contributes its exact 5.
    const std::vector<ScanItem> items = {item("/a/x", FileIdentity{1, 10}, R::exact(100)),
                                         item("/a/x", FileIdentity{1, 11}, R::exact(100)),
                                         item("/b", FileIdentity{1, 12}, R::exact(5))};
    const auto result = ScanItemAccounting::aggregate(items);
    EXPECT_EQ(result.uniquePathCount, 2);
    EXPECT_EQ(result.unidentifiedPathCount, 1);
    EXPECT_EQ(result.reclaimable, summary(5, 0, 0, 0, 0, 0, 1));
    // Every row here has a known logical and allocated size, yet the totals are unavailable
    // because of the conflict. A path that simply has no identity is treated more mildly and
    // yields an estimate, as ItemsWithoutIdentityAreOnlyUpperBounds shows.
    EXPECT_EQ(result.logicalBytes, B::unavailable());
    EXPECT_EQ(result.allocatedBytes, B::unavailable());

    // mergePath reads the rows through pointers, so items must stay alive and must not reallocate
    // while the group is in use. The merged row takes the strict side on each point: blocked for
    // unstable identity, dangerous, and without a reclaimable figure, although both inputs were
    // allowed and safe.
    const std::vector<const ScanItem*> group = {&items[0], &items[1]};
    const ScanItem merged = ScanItemAccounting::mergePath(group, "/a/x");
    EXPECT_EQ(merged.deletionDisposition(), DeletionDisposition::blocked(NonDeletableRationale::UnstableIdentity));
    EXPECT_EQ(merged.risk(), DeletionRisk::Dangerous);
    EXPECT_EQ(merged.fileIdentity(), std::nullopt);
    EXPECT_EQ(merged.reclaimableBytes(), R::unavailable());

    // Differing link counts are a conflict too.
    const auto links = ScanItemAccounting::aggregate(std::vector<ScanItem>{
        item("/l", FileIdentity{1, 3}, R::exact(1), kAllowed, 2u), item("/l", FileIdentity{1, 3}, R::exact(1), kAllowed, 3u)});
    // Path and identity agree here and just the counts 2 and 3 differ; that alone is enough to
    // block the item.
    EXPECT_EQ(links.reclaimable.blockedItemCount, 1);
}

TEST(ScanItemAccountingTest, PathMergeRules) {
    const FileIdentity id{1, 1};
    struct Case {
        const char* name;
        std::vector<ScanItem> items;
        ScanItem expected;
    };
    // Builds the expected item from the fields that merging may change. Path, id, identity and the
    // 4096 allocated bytes are the same as in the inputs, so comparing whole items also proves
    // that merging left those alone.
    const auto merged = [&](B logical, R reclaimable, DeletionDisposition disposition, DeletionRisk risk) {
        return item("/p", id, reclaimable, disposition, std::nullopt, logical, risk);
    };
    // Logical sizes: exact 10 with estimated 12 gives estimated 12, but exact 10 with exact 12
    // contradict each other and give unavailable. Reclaimable sizes: exact 1 against exact 2 is
    // unavailable too, whereas exact 1 beside an upper bound of 7 gives the bound 7. Shared 3 and
    // shared 9 with an exact 4 keep the 9 and its reason. Blocked beats allowed, the higher risk
    // wins, and two different allowed dispositions become notEvaluated, since neither can be
    // preferred. A conflict in one field leaves the others intact.
    const std::vector<Case> cases = {
        {"exact and estimated", {item("/p", id, R::exact(1), kAllowed, {}, B::exact(10)), item("/p", id, R::exact(1), kAllowed, {}, B::estimated(12))},
         merged(B::estimated(12), R::exact(1), kAllowed, DeletionRisk::Safe)},
        {"differing exact", {item("/p", id, R::exact(1), kAllowed, {}, B::exact(10)), item("/p", id, R::exact(1), kAllowed, {}, B::exact(12))},
         merged(B::unavailable(), R::exact(1), kAllowed, DeletionRisk::Safe)},
        {"differing exact reclaimable", {item("/p", id, R::exact(1)), item("/p", id, R::exact(2))},
         merged(B::exact(100), R::unavailable(), kAllowed, DeletionRisk::Safe)},
        {"upper bound wins max", {item("/p", id, R::exact(1)), item("/p", id, R::upperBound(7))},
         merged(B::exact(100), R::upperBound(7), kAllowed, DeletionRisk::Safe)},
        {"mixed shared reasons", {item("/p", id, R::shared(3, SharedAllocationReason::copyOnWriteUnknown())), item("/p", id, R::shared(9, SharedAllocationReason::other())), item("/p", id, R::exact(4))},
         merged(B::exact(100), R::shared(9, SharedAllocationReason::other()), kAllowed, DeletionRisk::Safe)},
        {"one blocked among allowed", {item("/p", id, R::exact(1), kAllowed), item("/p", id, R::exact(1), kBlocked, {}, B::exact(100), DeletionRisk::Dangerous)},
         merged(B::exact(100), R::exact(1), kBlocked, DeletionRisk::Dangerous)},
        {"differing allowed", {item("/p", id, R::exact(1), kAllowed), item("/p", id, R::exact(1), DeletionDisposition::allowed(DeletionMethod::MoveToTrash, DeletionRationale::Other))},
         merged(B::exact(100), R::exact(1), DeletionDisposition::notEvaluated(), DeletionRisk::Safe)},
    };
    for (const auto& c : cases) {
        // The pointers refer into c.items, which is const and outlives the group, so they stay
        // valid for the call.
        std::vector<const ScanItem*> group;
        for (const auto& i : c.items) {
            group.push_back(&i);
        }
        EXPECT_EQ(ScanItemAccounting::mergePath(group, "/p"), c.expected) << c.name;
    }
}

TEST(ScanItemAccountingTest, ItemsWithoutIdentityAreOnlyUpperBounds) {
    // "/n" has no identity, so other links to the same object can't be ruled out and its exact 100
    // counts as an upper bound of 100. "/m" and "/o" have no reclaimable size and "/q" was not
    // evaluated, which makes 3 unavailable entries; the exact 1 of "/q" is not added anywhere. The
    // four logical sizes of 100 still sum to 400, but as an estimate.
    const std::vector<ScanItem> items = {item("/n", std::nullopt, R::exact(100)),
                                         item("/m", std::nullopt, R::unavailable()),
                                         item("/o", FileIdentity{2, 2}, R::unavailable()),
                                         item("/q", FileIdentity{2, 3}, R::exact(1), DeletionDisposition::notEvaluated())};
    const auto result = ScanItemAccounting::aggregate(items);
    EXPECT_EQ(result.unidentifiedPathCount, 2);
    EXPECT_EQ(result.reclaimable, summary(0, 100, 0, 1, 0, 3, 0));
    EXPECT_EQ(result.logicalBytes, B::estimated(400));

    // A single row can't be counted twice within the set, yet its size is still an estimate and
    // its reclaimable amount a bound: the missing identity weakens the figure, not the number of
    // rows.
    const auto single = ScanItemAccounting::aggregate(std::vector<ScanItem>{items[0]});
    EXPECT_EQ(single.logicalBytes, B::estimated(100));
    EXPECT_EQ(CapacitySummary::aggregate(std::vector<ScanItem>{items[0]}).reclaimable, AggregateReclaimable::upperBound(100));
}

TEST(ScanItemAccountingTest, OverflowingSumsBecomeUnavailableNeverWrap) {
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    // The two exact values overflow together and so do the two bounds, so both byte sums drop to
    // 0. The upper bound count stays 2 because those items were still seen. The overflow is
    // recorded through the unavailable count, which keeps the zeros from being read as a real
    // total.
    const std::vector<ScanItem> items = {item("/a", FileIdentity{1, 1}, R::exact(kMax), kAllowed, {}, B::exact(kMax)),
                                         item("/b", FileIdentity{1, 2}, R::exact(kMax), kAllowed, {}, B::exact(kMax)),
                                         item("/c", FileIdentity{1, 3}, R::upperBound(kMax)),
                                         item("/d", FileIdentity{1, 4}, R::upperBound(kMax))};
    const auto result = ScanItemAccounting::aggregate(items);
    EXPECT_EQ(result.reclaimable, summary(0, 0, 0, 2, 0, 1, 0));  // one flag, however many overflows
    EXPECT_EQ(result.logicalBytes, B::unavailable());
    EXPECT_EQ(CapacitySummary::aggregate(items).reclaimable, AggregateReclaimable::unavailable());
}

TEST(ScanItemAccountingTest, ResultDoesNotDependOnOrder) {
    const FileIdentity link{1, 10};
    const R shared = R::shared(100, SharedAllocationReason::hardLinks(2));
    // Mixes the cases where order could matter: a link pair with one side blocked, an item without
    // identity, and two spellings of "/w" whose logical sizes differ in certainty (exact 100,
    // estimated 200).
    std::vector<ScanItem> items = {item("/x", link, shared), item("/y", link, shared, kBlocked),
                                   item("/z", std::nullopt, R::upperBound(3)), item("/w", FileIdentity{1, 11}, R::exact(7)),
                                   item("/w/../w", FileIdentity{1, 11}, R::exact(7), kAllowed, {}, B::estimated(200))};
    const auto expected = ScanItemAccounting::aggregate(items);
    // next_permutation stops once it passes the last ordering, so starting unsorted would skip
    // some of them. The sort and the loop must use the same comparison for that reason.
    std::sort(items.begin(), items.end(), [](const ScanItem& a, const ScanItem& b) { return a.path() < b.path(); });
    do {
        EXPECT_EQ(ScanItemAccounting::aggregate(items), expected);
    } while (std::next_permutation(items.begin(), items.end(),
                                   [](const ScanItem& a, const ScanItem& b) { return a.path() < b.path(); }));
}

// Sets that share no path and no object: adding their aggregates gives the aggregate of all
// their items, whatever each set holds.
TEST(CapacitySummaryTest, DisjointSetsAddUpToTheAggregateOfTheirItems) {
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    const R linked = R::shared(100, SharedAllocationReason::hardLinks(2));
    // Each set lives in its own folder under "/p" and uses its own inodes, so no path or object
    // appears in two of them. A new set must keep to this, or the sums compared below would count
    // something twice.
    const std::vector<ScanItem> exact = {item("/p/a/1", FileIdentity{1, 1}, R::exact(10)),
                                         item("/p/a/2", FileIdentity{1, 2}, R::exact(20))};
    const std::vector<ScanItem> bothLinks = {item("/p/b/x", FileIdentity{1, 3}, linked),
                                             item("/p/b/y", FileIdentity{1, 3}, linked)};
    const std::vector<ScanItem> oneLink = {item("/p/c/x", FileIdentity{1, 4}, linked)};
    const std::vector<ScanItem> unidentified = {item("/p/d/n", std::nullopt, R::exact(5))};
    const std::vector<ScanItem> unknownSize = {item("/p/e/u", FileIdentity{1, 5}, R::exact(1), kAllowed, {}, B::unavailable())};
    const std::vector<ScanItem> blocked = {item("/p/f/b", FileIdentity{1, 6}, R::exact(1), kBlocked)};
    // These two fit in 64 bits on their own; it takes a second set to overflow them.
    const std::vector<ScanItem> huge = {item("/p/g/h", FileIdentity{1, 7}, R::exact(kMax), kAllowed, {}, B::exact(kMax))};
    const std::vector<ScanItem> hugeToo = {item("/p/h/h", FileIdentity{1, 8}, R::exact(kMax), kAllowed, {}, B::exact(kMax))};
    // Covers no sets at all and an empty set between two others, which must add nothing. Exact
    // with both links gives 30 + 100 = 130 exact; exact with one link gives an upper bound of 130.
    // With huge the sum passes the largest value, so adding finished summaries has to detect
    // overflow just as adding the items does.
    const std::vector<std::vector<std::vector<ScanItem>>> cases = {
        {},
        {exact},
        {exact, {}, bothLinks},
        {exact, oneLink},
        {exact, unidentified},
        {exact, unknownSize},
        {bothLinks, blocked},
        {huge, exact},
        {huge, hugeToo},
    };
    for (std::size_t c = 0; c < cases.size(); ++c) {
        std::vector<CapacitySummary> parts;
        std::vector<ScanItem> all;
        for (const auto& set : cases[c]) {
            parts.push_back(CapacitySummary::aggregate(set));
            all.insert(all.end(), set.begin(), set.end());
        }
        // Compares two routes to one answer: summarise each set and add the summaries, or pool the
        // items and summarise once. Whole summaries are compared, not just the reclaimable figure.
        EXPECT_EQ(CapacitySummary::ofDisjointSets(parts), CapacitySummary::aggregate(all)) << "case " << c;
    }

    // What makes sets share: one object (a hard link in each), or one path however spelled.
    const auto disjoint = [](const std::vector<std::vector<ScanItem>>& sets) {
        // The spans only view the vectors in sets, which live until the call returns; areDisjoint
        // gets no copies of the items.
        std::vector<std::span<const ScanItem>> spans(sets.begin(), sets.end());
        return CapacitySummary::areDisjoint(spans);
    };
    // The second bothLinks check shares inode 3 under a new path, and the unidentified check
    // shares "/p/d/n" written as "/p/d//n/" with no identity to compare. Either kind of overlap is
    // enough. An empty list has nothing to share and counts as disjoint.
    EXPECT_TRUE(disjoint({exact, bothLinks, oneLink, unidentified}));
    EXPECT_FALSE(disjoint({exact, exact}));
    EXPECT_FALSE(disjoint({bothLinks, {item("/p/z/x", FileIdentity{1, 3}, linked)}}));
    EXPECT_FALSE(disjoint({unidentified, {item("/p/d//n/", std::nullopt, R::exact(5))}}));
    EXPECT_TRUE(disjoint({}));
}

TEST(AggregateReclaimableTest, FoldsTheSummary) {
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    struct Case {
        ScanItemAccounting::ReclaimableSummary in;
        AggregateReclaimable out;
    };
    // Exact 10 plus a bound of 5 gives a bound of 15, and plus a shared 7 a bound of 17. One
    // unavailable or blocked item cancels the figure even though 10 bytes are known. The largest
    // value plus 1 is unavailable instead of wrapping, and -5 passes through without being clamped
    // to 0.
    const std::vector<Case> cases = {
        {summary(0, 0, 0, 0, 0, 0, 0), AggregateReclaimable::exact(0)},
        {summary(10, 0, 0, 0, 0, 0, 0), AggregateReclaimable::exact(10)},
        {summary(10, 5, 0, 1, 0, 0, 0), AggregateReclaimable::upperBound(15)},
        {summary(10, 0, 7, 0, 1, 0, 0), AggregateReclaimable::upperBound(17)},
        {summary(10, 0, 0, 0, 0, 1, 0), AggregateReclaimable::unavailable()},
        {summary(10, 0, 0, 0, 0, 0, 1), AggregateReclaimable::unavailable()},
        {summary(kMax, 1, 0, 1, 0, 0, 0), AggregateReclaimable::unavailable()},
        {summary(kMax, 0, 1, 0, 1, 0, 0), AggregateReclaimable::unavailable()},
        {summary(-5, 0, 0, 0, 0, 0, 0), AggregateReclaimable::exact(-5)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AggregateReclaimable::fromSummary(c.in), c.out);
    }
    // bytes() returns a number for an upper bound as well as for an exact figure, so a caller that
    // shows it must ask isExact() to tell the two apart.
    EXPECT_EQ(AggregateReclaimable::unavailable().bytes(), std::nullopt);
    EXPECT_EQ(AggregateReclaimable::upperBound(5).bytes(), 5);
    EXPECT_FALSE(AggregateReclaimable::upperBound(5).isExact());
    EXPECT_TRUE(AggregateReclaimable::exact(5).isExact());
}

// A link's item is blocked, so it leaves a plain summary without a figure; a removal that takes
// links as the links themselves counts each by its own size, and only an unknown one still leaves
// the figure unavailable.
TEST(CapacitySummaryTest, LinksCountTheirOwnSizeWhenRemovedAsTheLinks) {
    // An unknown allocated size still yields a reclaimable value of exact(0) here. The unavailable
    // result in the last check therefore comes from the unknown size of the link, not from its
    // reclaimable field.
    const auto link = [](std::string path, FileIdentity identity, B allocated) {
        return ScanItem({.id = ScanItemID(path),
                         .path = path,
                         .fileIdentity = identity,
                         .logicalBytes = B::exact(20),
                         .allocatedBytes = allocated,
                         .reclaimableBytes = R::exact(allocated.bytes().value_or(0)),
                         .source = ScanItemSource::uninstall(),
                         .kind = ScanItemKind::SymbolicLink});
    };
    const std::vector<ScanItem> items{item("/h/a", FileIdentity{1, 1}, R::exact(100)),
                                      link("/h/l", FileIdentity{1, 2}, B::exact(4096))};
    // Leaving out the second argument gives the same result as AsBlocked, so counting a link by
    // its own size has to be asked for. Then the file's 100 and the link's 4096 add up to an exact
    // 4196.
    EXPECT_EQ(CapacitySummary::aggregate(items).reclaimable, AggregateReclaimable::unavailable());
    EXPECT_EQ(CapacitySummary::aggregate(items, LinkCounting::AsBlocked).reclaimable,
              AggregateReclaimable::unavailable());
    EXPECT_EQ(CapacitySummary::aggregate(items, LinkCounting::AsTheLinkItself).reclaimable,
              AggregateReclaimable::exact(100 + 4096));
    const std::vector<ScanItem> unknown{item("/h/a", FileIdentity{1, 1}, R::exact(100)),
                                        link("/h/l", FileIdentity{1, 2}, B::unavailable())};
    EXPECT_EQ(CapacitySummary::aggregate(unknown, LinkCounting::AsTheLinkItself).reclaimable,
              AggregateReclaimable::unavailable());
}

TEST(CapacitySnapshotTest, PlaceholdersAndItems) {
    // A negative or absent size is unknown, but an allocated size of 0 is a real measurement: it
    // stays exact(0) and gives an upper bound of 0. With -3 the logical 100 survives, since the
    // two sizes are judged separately.
    EXPECT_EQ(CapacitySnapshot::iCloudPlaceholder(-1, std::nullopt),
              (CapacitySnapshot{B::unavailable(), B::unavailable(), R::unavailable()}));
    EXPECT_EQ(CapacitySnapshot::iCloudPlaceholder(100, 0), (CapacitySnapshot{B::exact(100), B::exact(0), R::upperBound(0)}));
    EXPECT_EQ(CapacitySnapshot::iCloudPlaceholder(100, -3), (CapacitySnapshot{B::exact(100), B::unavailable(), R::unavailable()}));
    // A snapshot takes the three sizes as they stand; the bound of 9 is not recomputed from the
    // 4096 allocated bytes.
    const auto i = item("/a", FileIdentity{1, 1}, R::upperBound(9));
    EXPECT_EQ(CapacitySnapshot::fromItem(i), (CapacitySnapshot{B::exact(100), B::exact(4096), R::upperBound(9)}));
}

TEST(CapacityJsonTest, FormsAndErrors) {
    // Each form is an object with one key naming the case, and a value sits under "_0". Stored
    // data depends on these exact strings, so changing them breaks reading it back.
    EXPECT_EQ(toJson(AggregateReclaimable::exact(10)).dump(), R"({"exact":{"_0":10}})");
    EXPECT_EQ(toJson(AggregateReclaimable::upperBound(10)).dump(), R"({"upperBound":{"_0":10}})");
    EXPECT_EQ(toJson(AggregateReclaimable::unavailable()).dump(), R"({"unavailable":{}})");
    for (const auto& v : {AggregateReclaimable::exact(-1), AggregateReclaimable::upperBound(3), AggregateReclaimable::unavailable()}) {
        EXPECT_EQ(fromJson<AggregateReclaimable>(toJson(v)).value(), v);
    }
    // Unknown keys are ignored both beside the case and inside the unavailable payload. The rule
    // of exactly one key counts known cases: two of them, or none, fail with the same message.
    EXPECT_EQ(fromJson<AggregateReclaimable>(json::parse(R"({"exact":{"_0":10},"zzz":1})")).value(),
              AggregateReclaimable::exact(10));
    EXPECT_EQ(fromJson<AggregateReclaimable>(json::parse(R"({"unavailable":{"x":1}})")).value(),
              AggregateReclaimable::unavailable());
    for (const char* bad : {R"({"exact":{"_0":10},"upperBound":{"_0":10}})", "{}"}) {
        const auto r = fromJson<AggregateReclaimable>(json::parse(bad));
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().message, "Invalid number of keys found, expected one.");
    }
    // The payload must be an object even for unavailable, so true and null are refused. "_0" must
    // be present and a number; the string "1" is not converted.
    for (const char* bad : {R"({"unavailable":true})", R"({"unavailable":null})", R"({"exact":{}})", R"({"exact":{"_0":"1"}})", "[]"}) {
        EXPECT_FALSE(fromJson<AggregateReclaimable>(json::parse(bad)).ok()) << bad;
    }

    // Uses a different certainty in each field so that a mix-up between them would show in the
    // text. The keys come out alphabetically because nlohmann::json sorts object keys by default,
    // not in the order of the struct.
    const CapacitySnapshot snapshot{B::estimated(5), B::exact(8), R::shared(8, SharedAllocationReason::hardLinks(2))};
    EXPECT_EQ(toJson(snapshot).dump(),
              R"({"allocated":{"exact":{"_0":8}},"logical":{"estimated":{"_0":5}},)"
              R"("reclaimable":{"shared":{"reason":{"hardLinks":{"expectedLinkCount":2}},"upperBound":8}}})");
    EXPECT_EQ(fromJson<CapacitySnapshot>(toJson(snapshot)).value(), snapshot);
    // An absent field is an error naming its key, and is not read as an unavailable size.
    json missing = toJson(snapshot);
    missing.erase("allocated");
    EXPECT_EQ(fromJson<CapacitySnapshot>(missing).error().message, "No value associated with key \"allocated\".");
}

}  // namespace
}  // namespace sorvi::scan
