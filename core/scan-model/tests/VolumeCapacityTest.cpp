/*
 * Checks how free space is read, sampled and compared around a cleanup. A fake source supplies
 * resource values and file-system statistics, from which volumeCapacity builds one reading and the
 * sampler builds one figure per volume. Receipts then pair the samples taken before and after by
 * volume identity, and the last test takes receipts and samples through JSON and back. One test
 * uses the real file system, so it checks only properties that hold on whatever volume it runs on.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "core/scan-model/ScanItemJson.h"
#include "core/scan-model/VolumeCapacity.h"
#include "platform/testing/FakeVolumeCapacitySource.h"
#include "platform/testing/TempDir.h"

namespace sorvi::scan {
namespace {

using nlohmann::json;
using platform::FileSystemStatistics;
using platform::VolumeResourceValues;
using platform::testing::FakeVolumeCapacitySource;

constexpr auto kMax = std::numeric_limits<std::int64_t>::max();

TEST(VolumeCapacityReadingTest, CombinesResourceValuesAndStatistics) {
    using Res = std::optional<VolumeResourceValues>;
    using Stats = std::optional<FileSystemStatistics>;
    struct Case {
        const char* name;
        Res resources;
        Stats stats;
        // A type given here replaces the typeName of the statistics when choosing the figure:
        // "MyAPFSVolume" over ext4 selects the important-usage value, 3000000. With nullopt the
        // statistics' own type decides.
        std::optional<std::string> callerType;
        VolumeCapacityReading expected;
    };
    // Statistics count in blocks: 4096 * 1000 gives a total of 4096000 bytes, and 4096 * 250 gives
    // 1024000 available.
    const FileSystemStatistics ext4{.blockSize = 4096, .totalBlocks = 1000, .availableBlocks = 250, .typeName = "ext4"};
    const FileSystemStatistics apfs{.blockSize = 4096, .totalBlocks = 1000, .availableBlocks = 250, .typeName = "apfs"};
    // The total equals that of the statistics, so the available figure alone shows which source
    // was used: 1000000 or 3000000 from here, 1024000 from the statistics.
    const VolumeResourceValues purgeable{.totalCapacity = 4096000, .availableCapacity = 1000000,
                                         .availableCapacityForImportantUsage = 3000000};
    // Expected readings list total, used, available and used percent. Used is total minus
    // available, so 4096000 - 3000000 gives 1096000, and it stops at 0 when available exceeds
    // total. A figure that doesn't fit in 64 bits is left empty without spoiling the others: 2^20
    // * 2^50 loses the total, yet the available 2^20 bytes remain. Used and percent need both
    // total and available, and a total of 0 gives 0 percent instead of a division by zero.
    const std::vector<Case> cases = {
        {"statistics only", std::nullopt, ext4, std::nullopt, {4096000, 3072000, 1024000, 75.0}},
        {"resource value preferred", purgeable, ext4, std::nullopt, {4096000, 3096000, 1000000, 3096000.0 / 4096000 * 100}},
        {"apfs prefers important usage", purgeable, apfs, std::nullopt, {4096000, 1096000, 3000000, 1096000.0 / 4096000 * 100}},
        {"caller type APFS in capitals", purgeable, ext4, "MyAPFSVolume", {4096000, 1096000, 3000000, 1096000.0 / 4096000 * 100}},
        {"empty caller type overrides", purgeable, apfs, "", {4096000, 3096000, 1000000, 3096000.0 / 4096000 * 100}},
        {"zero resource falls to statistics", VolumeResourceValues{.availableCapacity = 0}, ext4, std::nullopt,
         {4096000, 3072000, 1024000, 75.0}},
        {"zero resource kept without statistics", VolumeResourceValues{.totalCapacity = 10, .availableCapacity = 0},
         FileSystemStatistics{}, std::nullopt, {10, 10, 0, 100.0}},
        {"important usage as last resort", VolumeResourceValues{.availableCapacityForImportantUsage = 7}, std::nullopt,
         std::nullopt, {std::nullopt, std::nullopt, 7, std::nullopt}},
        {"zero block size gives nothing", std::nullopt, FileSystemStatistics{.blockSize = 0, .totalBlocks = 5},
         std::nullopt, {}},
        {"total zero", VolumeResourceValues{.totalCapacity = 0, .availableCapacity = 0}, std::nullopt, std::nullopt,
         {0, 0, 0, 0.0}},
        {"available above total", VolumeResourceValues{.totalCapacity = 10, .availableCapacity = 20}, std::nullopt,
         std::nullopt, {10, 0, 20, 0.0}},
        {"product beyond 64 bits", std::nullopt,
         FileSystemStatistics{.blockSize = 1u << 20, .totalBlocks = std::uint64_t{1} << 50, .availableBlocks = 1},
         std::nullopt, {std::nullopt, std::nullopt, 1u << 20, std::nullopt}},
        {"difference beyond 64 bits", VolumeResourceValues{.totalCapacity = kMax, .availableCapacity = -1},
         std::nullopt, std::nullopt, {kMax, std::nullopt, -1, std::nullopt}},
    };
    for (const auto& c : cases) {
        // A new source for each row keeps the values set for "/v" from reaching the next one.
        FakeVolumeCapacitySource source;
        source.setLocation("/v", {.volumeIdentifier = "1", .resourceValues = c.resources, .statistics = c.stats});
        EXPECT_EQ(LocalSystemStatus::volumeCapacity("/v", c.callerType, source), c.expected) << c.name;
    }
    FakeVolumeCapacitySource empty;
    EXPECT_EQ(LocalSystemStatus::volumeCapacity("/missing", std::nullopt, empty), VolumeCapacityReading{});
}

TEST(LocalVolumeCapacitySamplerTest, OneSamplePerVolumeInIdentityOrder) {
    FakeVolumeCapacitySource source;
    const auto stats = [](std::uint64_t available) {
        // With a block size of 1, the available block count is also the byte count expected in the
        // samples.
        return FileSystemStatistics{.blockSize = 1, .totalBlocks = 1000, .availableBlocks = available};
    };
    source.setLocation("/c/1", {.volumeIdentifier = "vol-c", .statistics = stats(30)});
    source.setLocation("/a/1", {.volumeIdentifier = "vol-a", .statistics = stats(10)});
    source.setLocation("/a/2", {.volumeIdentifier = "vol-a", .statistics = stats(11)});
    source.setLocation("/b/1", {.volumeIdentifier = "vol-b", .statistics = stats(20)});
    // Without a volume identifier the path itself, normalized from "/n/./x" to "/n/x", becomes the
    // identity. It sorts ahead of the "vol-" names because '/' comes before 'v'.
    source.setLocation("/n/./x", {.volumeIdentifier = std::nullopt, .statistics = stats(40)});
    // No path on vol-z has statistics, so that volume yields no sample and the call still
    // succeeds.
    source.setLocation("/broken", {.volumeIdentifier = "vol-z", .statistics = std::nullopt});
    source.setLocation("/c/unreadable", {.volumeIdentifier = "vol-c", .statistics = std::nullopt});
    const LocalVolumeCapacitySampler sampler(source);

    // Order matters for paths that share a volume: "/a/2" follows "/a/1", so vol-a reports 11 and
    // not 10.
    const std::vector<std::string> paths = {"/c/1", "/a/1", "/missing", "/b/1", "/a/2", "/n/./x", "/broken",
                                            "/c/unreadable"};
    const auto samples = sampler.samples(paths);
    ASSERT_TRUE(samples.ok());
    // vol-a: the last path gives the figure; vol-c: its last path has none, so the one before does.
    EXPECT_EQ(*samples, (std::vector<VolumeCapacitySample>{
                            {"/n/x", 40}, {"vol-a", 11}, {"vol-b", 20}, {"vol-c", 30}}));
    EXPECT_TRUE(sampler.samples({}).value().empty());
    const std::vector<std::string> missing = {"/nope", "/nothing"};
    EXPECT_TRUE(sampler.samples(missing).value().empty());
}

TEST(LocalVolumeCapacitySamplerTest, SamplesTheRealVolumeOfAFolder) {
    testing::TempDir dir;
    dir.writeFile("a", "x");
    const LocalVolumeCapacitySampler sampler;
    const std::vector<std::string> paths = {dir.path(), dir / "a"};
    const auto samples = sampler.samples(paths);
    ASSERT_TRUE(samples.ok());
    // The folder and the file inside it lie on one volume and must merge into one sample. The
    // assertion also stops the test before front() could be called on an empty vector.
    ASSERT_EQ(samples->size(), 1u);
    EXPECT_GE(samples->front().availableBytes, 0);
    const auto reading = LocalSystemStatus::volumeCapacity(dir.path());
    EXPECT_TRUE(reading.total && reading.available && reading.used && reading.usedPercent);
}

TEST(CleanupCapacityReceiptTest, PairsSamplesByVolume) {
    const auto receipt = [](std::vector<VolumeCapacitySample> before, std::vector<VolumeCapacitySample> after) {
        return CleanupCapacityReceipt::make(DeletionMethod::Permanent, AggregateReclaimable::exact(5), std::nullopt, 1,
                                            0, before, after);
    };
    // Only B was sampled on both sides; A has no figure after and C none before, so neither gives
    // a delta.
    const auto one = receipt({{"A", 100}, {"B", 50}}, {{"B", 80}, {"C", 10}});
    ASSERT_EQ(one.volumeDeltas(), (std::vector<VolumeCapacityDelta>{{"B", 50, 80}}));
    EXPECT_EQ(one.volumeDeltas()[0].signedDelta(), 30);

    // When a volume appears twice on one side its first sample counts: 100 and 150 are paired,
    // while 90 and 10 are ignored.
    EXPECT_EQ(receipt({{"A", 100}, {"A", 90}}, {{"A", 150}, {"A", 10}}).volumeDeltas(),
              (std::vector<VolumeCapacityDelta>{{"A", 100, 150}}));
    // Deltas come out ordered by identity, whatever the order of either input.
    EXPECT_EQ(receipt({{"z", 1}, {"b", 2}, {"m", 3}}, {{"m", 4}, {"b", 5}, {"z", 6}}).volumeDeltas(),
              (std::vector<VolumeCapacityDelta>{{"b", 2, 5}, {"m", 3, 4}, {"z", 1, 6}}));

    EXPECT_EQ((VolumeCapacityDelta{"v", 80, 50}.signedDelta()), -30);
    // kMax - (-1) is one above the largest 64-bit value, so there is no delta. Below, -2 - kMax is
    // one under the smallest; -1 - kMax would still fit.
    EXPECT_EQ((VolumeCapacityDelta{"v", -1, kMax}.signedDelta()), std::nullopt);
    EXPECT_EQ((VolumeCapacityDelta{"v", kMax, -2}.signedDelta()), std::nullopt);
}

TEST(CleanupCapacityReceiptTest, JsonFormKeepsStoredOrderAndOmitsAbsentEstimate) {
    const CleanupCapacityReceipt receipt(DeletionMethod::MoveToTrash, AggregateReclaimable::upperBound(10), std::nullopt,
                                         2, 1, {{"b", 1, 2}, {"a", 3, 4}});
    // The constructor sorts the deltas it is given: "b" was passed first, yet "a" leads.
    ASSERT_EQ(receipt.volumeDeltas().front().volumeIdentity, "a");
    const json written = toJson(receipt);
    // The exact text can be compared because nlohmann::json keeps object keys in alphabetical
    // order. The absent successfulEstimate leaves no key at all.
    EXPECT_EQ(written.dump(),
              R"({"deletionMethod":"moveToTrash","estimatedBefore":{"upperBound":{"_0":10}},"failedItemCount":1,)"
              R"("successfulItemCount":2,"volumeDeltas":[{"availableAfter":4,"availableBefore":3,"volumeIdentity":"a"},)"
              R"({"availableAfter":2,"availableBefore":1,"volumeIdentity":"b"}]})");
    EXPECT_EQ(fromJson<CleanupCapacityReceipt>(written).value(), receipt);

    json stored = written;
    // An explicit null must read the same as a missing key.
    stored["successfulEstimate"] = nullptr;
    // Putting "b" first creates an order the constructor would not leave, which shows whether
    // reading sorts.
    std::swap(stored["volumeDeltas"][0], stored["volumeDeltas"][1]);
    const auto read = fromJson<CleanupCapacityReceipt>(stored);
    ASSERT_TRUE(read.ok()) << read.error().describe();
    EXPECT_EQ(read->successfulEstimate(), std::nullopt);
    EXPECT_EQ(read->volumeDeltas().front().volumeIdentity, "b");  // not sorted again

    stored["successfulEstimate"] = toJson(AggregateReclaimable::exact(3));
    EXPECT_EQ(fromJson<CleanupCapacityReceipt>(stored)->successfulEstimate(), AggregateReclaimable::exact(3));
    json broken = written;
    broken["volumeDeltas"][0].erase("availableAfter");
    const auto failed = fromJson<CleanupCapacityReceipt>(broken);
    ASSERT_FALSE(failed.ok());
    // The error path names the array element that could not be read, not the key missing from it.
    EXPECT_EQ(failed.error().path, "volumeDeltas[0]");
    EXPECT_FALSE(fromJson<CleanupCapacityReceipt>(json::parse(R"({"deletionMethod":"permanent"})")).ok());

    EXPECT_EQ(toJson(VolumeCapacitySample{"v", 7}).dump(), R"({"availableBytes":7,"volumeIdentity":"v"})");
    // A negative byte count survives the round trip unchanged; reading doesn't clamp or reject it.
    EXPECT_EQ(fromJson<VolumeCapacitySample>(toJson(VolumeCapacitySample{"v", -7})).value(), (VolumeCapacitySample{"v", -7}));
    EXPECT_FALSE(fromJson<VolumeCapacitySample>(json::parse(R"({"volumeIdentity":"v"})")).ok());
}

}  // namespace
}  // namespace sorvi::scan
