/*
 * Tests the live system report from its small text and score rules up to whole snapshots. Most
 * snapshot tests write /proc and /sys style files into a temporary folder, fill a StatusSources
 * with readers, fakes and callbacks, and move it into a LocalSystemStatus. Time is driven by the
 * test: the wall clock callback returns a local variable, and the sleep callback changes the
 * recorded files so that a second sample differs from the first. The callbacks and source pointers
 * refer to locals declared before the status object, which therefore outlive it. A final test runs
 * against the real machine and checks only what must hold on any Linux host.
 */
#include "core/system-status/LocalSystemStatus.h"

#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <map>

#include <gtest/gtest.h>

#include "platform/testing/FakeDesktopFacts.h"
#include "platform/testing/FakeNetworkInterfaces.h"
#include "platform/testing/FakeProcessTable.h"
#include "platform/testing/FakeVolumeSpaceProbe.h"
#include "platform/testing/ScopedVariable.h"
#include "platform/testing/TempDir.h"

namespace sorvi::status {
namespace {

// The score is 100 less 0.15 of the processor, 0.2 of the memory and 0.2 of the disk percentage,
// rounded to a whole number. For 40, 50 and 60 that is 100 − 6 − 10 − 12 = 72, and for 30, 0 and 0
// it is 95.5, which becomes 96. An unknown figure takes nothing off.
TEST(SnapshotRulesTest, HealthScoreAndMessage) {
    struct Case {
        std::optional<double> cpu, memory, disk;
        std::int64_t score;
        const char* message;
    };
    const Case cases[] = {
        {40, 50, 60, 72, "Fair"},      {30, 0, 0, 96, "Good"},       {100, 100, 100, 45, "High Pressure"},
        {{}, {}, {}, 100, "Good"},     {{}, 50, 75, 75, "Fair"},
    };
    for (const Case& c : cases) {
        const auto score = healthScore(c.cpu, c.memory, c.disk);
        EXPECT_EQ(score, c.score);
        EXPECT_EQ(healthScoreMessage(score), c.message);
    }
    // The result is limited, not the inputs: cutting each figure to 100 would give 45, while the
    // plain sum is −450 and ends at 0.
    EXPECT_EQ(healthScore(1000, 1000, 1000), 0);
}

TEST(SnapshotRulesTest, UptimeTexts) {
    // 90061 seconds are 1 day, 1 hour, 1 minute and 1 second. Just the two largest units are
    // shown, so the minute is dropped once there is a day.
    EXPECT_EQ(uptimeText(90061), (scan::LocalizedText{"1 天 1 小时", "1d 1h"}));
    EXPECT_EQ(uptimeText(3700), (scan::LocalizedText{"1 小时 1 分钟", "1h 1m"}));
    EXPECT_EQ(uptimeText(59), (scan::LocalizedText{"0 分钟", "0m"}));
    // A corrupt figure never wraps into a negative or garbage text.
    EXPECT_EQ(uptimeText(-5), (scan::LocalizedText{"0 分钟", "0m"}));
    EXPECT_EQ(uptimeText(std::nan("")), (scan::LocalizedText{"0 分钟", "0m"}));
    // A figure too large for the integer is held at its largest value: 9223372036854775807 seconds
    // are 106751991167300 days and 15 hours.
    EXPECT_EQ(uptimeText(1e300).en, "106751991167300d 15h");
}

// The application's toolkit sets the C library's locale from the user's environment; sizes in
// the host line keep a full stop as the decimal separator whatever that locale says.
TEST(SnapshotRulesTest, HostLineSizesIgnoreTheNumberLocale) {
    // The locale is compiled into a temporary folder, so the test does not depend on which locales
    // the machine has installed.
    sorvi::testing::TempDir locales;
    const std::string make = "localedef -i de_DE -f ISO-8859-1 '" + locales.path() + "/de_DE' >/dev/null 2>&1";
    if (std::system(make.c_str()) != 0) GTEST_SKIP() << "localedef cannot build a German locale here";
    std::string text;
    bool switched = false;
    {
        const sorvi::testing::ScopedVariable localePath("LOCPATH", locales.path());
        // The name is copied into a string because a later setlocale call may overwrite the
        // storage behind the returned pointer.
        const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
        switched = std::setlocale(LC_NUMERIC, "de_DE") != nullptr;
        SystemReport::Memory memory;
        memory.total = 38654705664;
        text = *memoryAndDiskText(memory, std::nullopt, std::nullopt);
        // The old locale is restored before anything is checked or skipped, since the setting
        // belongs to the whole process and would reach the tests that run later.
        std::setlocale(LC_NUMERIC, previous.c_str());
    }
    // The skip stands outside the block because it returns from the test; inside, it could leave
    // before the restore. Text and flag are declared above the block for that reason. With a
    // German decimal separator the text would read "36,0 GB".
    if (!switched) GTEST_SKIP() << "the German locale could not be loaded";
    EXPECT_EQ(text, "36.0 GB");
}

TEST(SnapshotRulesTest, HostLine) {
    LocalSystemOverview overview;
    overview.modelName = "MacBook Pro";
    overview.chipName = "Apple M3 Pro";
    overview.gpuCoreCount = 18;
    overview.displayRefreshRate = 120;
    overview.osVersion = "14.5";
    SystemReport::Memory memory;
    memory.total = 38654705664;
    SystemReport::Disk disk;
    disk.total = 994662584320;
    // The model name replaces the host name when it is known, and the known parts follow, joined
    // by a middle dot, which is the bytes C2 B7 in UTF-8. Memory of 36 × 2^30 bytes reads 36.0 GB.
    EXPECT_EQ(decoratedHost("Ann's Mac", memory, disk, overview, std::nullopt),
              "MacBook Pro \xC2\xB7 Apple M3 Pro, 18GPU \xC2\xB7 36.0 GB/926.4 GB \xC2\xB7 120Hz \xC2\xB7 macOS 14.5");
    // A host that already contains the separator is returned unchanged, even with a full overview
    // at hand, so decorating a line twice does not repeat its parts.
    EXPECT_EQ(decoratedHost("a \xC2\xB7 b", memory, disk, overview, std::nullopt), "a \xC2\xB7 b");
    EXPECT_EQ(decoratedHost("This Mac", std::nullopt, std::nullopt, LocalSystemOverview{}, std::nullopt), "This Mac");
    // Without a model name the given host stays in front, and an unknown disk leaves neither a
    // slash nor an empty part behind.
    EXPECT_EQ(decoratedHost("This Mac", memory, std::nullopt, LocalSystemOverview{}, std::nullopt),
              "This Mac \xC2\xB7 36.0 GB");
    // The third argument is a memory total that stands in when there is no memory reading;
    // 17179869184 bytes are 16.0 GB.
    EXPECT_EQ(memoryAndDiskText(std::nullopt, disk, 17179869184), "16.0 GB/926.4 GB");
}

// A whole snapshot over recorded /proc and /sys files and fake sources.
TEST(LocalSystemStatusTest, SnapshotFromRecordedMachine) {
    sorvi::testing::TempDir root;
    // The total line holds zeros on purpose: the expected usage can come only from adding up the
    // lines of the single cores.
    root.writeFile("proc/stat", "cpu 0 0 0 0\ncpu0 100 0 100 800 0 0 0 0\ncpu1 100 0 100 800 0 0 0 0\n");
    root.writeFile("proc/loadavg", "1.00 0.50 0.25 1/100 42\n");
    // Half of the memory is available, so 50 percent is used. The small Cached figure must not
    // change that.
    root.writeFile("proc/meminfo", "MemTotal: 16777216 kB\nMemAvailable: 8388608 kB\nCached: 1024 kB\n");
    root.writeFile("proc/uptime", "90061.50 100.00\n");
    root.writeFile("proc/diskstats", " 259 0 nvme0n1 1 0 2048 0 1 0 4096 0 0 0 0\n");
    root.writeFile("proc/self/mountinfo", "22 1 259:2 / / rw - ext4 /dev/nvme0n1p2 rw\n");
    root.writeFile("sys/block/nvme0n1/device/model", "x");
    root.writeFile("sys/class/power_supply/BAT0/uevent",
                   "POWER_SUPPLY_TYPE=Battery\nPOWER_SUPPLY_STATUS=Full\nPOWER_SUPPLY_CAPACITY=100\nPOWER_SUPPLY_TEMP=305\n");
    root.writeFile("etc/os-release", "NAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\n");
    root.writeFile("home/.local/share/Trash/files/old.bin", std::string(10000, 'x'));

    platform::testing::FakeProcessTable processes;
    for (std::int64_t pid = 200; pid < 207; ++pid) {
        platform::ProcessRecord record;
        record.pid = pid;
        record.comm = "p" + std::to_string(pid);
        processes.add(record);
    }
    platform::testing::FakeNetworkInterfaces network;  // no interface up
    platform::testing::FakeVolumeSpaceProbe volumes;
    // Total, free and available differ so that the result shows which one is used: 1000 − 450
    // gives 55 percent used, while the free figure would give 50.
    volumes.answers.emplace("/", platform::VolumeSpace{1000000000000, 500000000000, 450000000000});
    platform::testing::FakeDesktopFacts desktop;

    StatusSources sources;
    // The readers are pointed at the temporary folder, so the figures of the machine running the
    // test do not leak in.
    sources.proc = platform::ProcReader(root / "proc");
    sources.sysfs = platform::SysfsReader(root / "sys");
    sources.etcRoot = root / "etc";
    sources.processes = &processes;
    sources.network = &network;
    sources.volumes = &volumes;
    sources.desktop = &desktop;
    sources.homePath = root / "home";
    sources.trashPath = root / "home/.local/share/Trash/files";
    auto now = std::chrono::system_clock::time_point{} + std::chrono::hours(500000);
    sources.wallClock = [&] { return now; };
    scan::AppResolvedLanguage language = scan::AppResolvedLanguage::English;
    sources.language = [&] { return language; };
    // Processor usage needs two readings of the tick counters with a pause between them. The pause
    // is replaced by a rewrite of the file: cpu0 gains 100 busy and 100 idle ticks, cpu1 gains 100
    // idle ticks only. The fake clock is left alone, so the call returns at once.
    sources.sleep = [&](std::chrono::milliseconds) {
        root.writeFile("proc/stat", "cpu 0 0 0 0\ncpu0 150 0 150 900 0 0 0 0\ncpu1 100 0 100 900 0 0 0 0\n");
    };
    // The sources are moved in, but the callbacks still refer to the locals here, so later changes
    // to the clock and the language reach the status object.
    LocalSystemStatus status(std::move(sources));

    auto report = status.snapshot(std::nullopt);
    // These optionals are dereferenced below, so the test has to stop here if one is empty.
    ASSERT_TRUE(report.cpu && report.memory && report.disks);
    EXPECT_NEAR(*report.cpu->usage, 100.0 / 3.0, 1e-9);  // 100 busy of 300 ticks
    // cpu0 was busy for 100 of its 200 new ticks and cpu1 for none of its 100, hence 50 and 0.
    EXPECT_EQ(report.cpu->perCore, (std::vector<double>{50.0, 0.0}));
    EXPECT_DOUBLE_EQ(*report.memory->usedPercent, 50.0);
    ASSERT_EQ(report.disks->size(), 1u);
    EXPECT_DOUBLE_EQ(*report.disks->front().usedPercent, 55.0);  // total − available
    // 100 − 33.3 × 0.15 − 50 × 0.2 − 55 × 0.2 = 74
    EXPECT_EQ(report.healthScore, 74);
    EXPECT_EQ(report.healthScoreMsg, "Fair");
    EXPECT_EQ(report.uptime, "1d 1h");
    EXPECT_EQ(report.uptimeSeconds, 90061);
    // The count covers the whole table of seven processes, while the list of top processes is cut
    // to five.
    EXPECT_EQ(report.procs, 7);
    EXPECT_EQ(report.topProcesses.size(), 5u);
    EXPECT_FALSE(report.network.has_value());
    ASSERT_TRUE(report.networkHistory.has_value());
    // With no interface up the list is absent, yet the history still gets a point of 0.0, so its
    // graph moves on at each snapshot.
    EXPECT_EQ(report.networkHistory->rxHistory, std::vector<double>{0.0});
    ASSERT_TRUE(report.diskIO.has_value());
    EXPECT_FALSE(report.diskIO->readRate.has_value());  // first sample: no rate yet
    EXPECT_FALSE(report.proxy.has_value());
    ASSERT_EQ(report.batteries.size(), 1u);
    // A full battery counts as charging.
    EXPECT_EQ(report.batteries[0].charging, true);
    ASSERT_TRUE(report.thermal.has_value());
    // The recorded 305 is in tenths of a degree.
    EXPECT_DOUBLE_EQ(*report.thermal->batteryTemp, 30.5);
    EXPECT_FALSE(report.thermal->cpuTemp.has_value());
    // The size counts the space given to the file on disk, which comes in whole blocks, so it may
    // be above the 10000 bytes written.
    EXPECT_GE(*report.trashSize, 10000);
    EXPECT_EQ(report.trashApprox, false);
    EXPECT_EQ(report.hardware->osVersion, "Debian GNU/Linux 12");
    EXPECT_TRUE(report.gpu.empty());

    // The Trash is measured again only after 30 seconds.
    root.writeFile("home/.local/share/Trash/files/new.bin", std::string(100000, 'y'));
    now += std::chrono::seconds(10);
    // Ten seconds later the stored answer is returned although a file was added. After 21 more
    // seconds, 31 in all, the folder is measured again and the larger size appears.
    EXPECT_EQ(status.trashSize().bytes, report.trashSize);
    now += std::chrono::seconds(21);
    EXPECT_GT(*status.trashSize().bytes, *report.trashSize);

    // A passed-in list is used as given.
    std::vector<SystemReport::ProcessInfo> given(2);
    // The numbers are in descending order, so a sort by pid would show up in the check of the
    // first entry.
    given[0].pid = 9;
    given[1].pid = 8;
    auto second = status.snapshot(given);
    EXPECT_EQ(second.procs, 2);
    EXPECT_EQ(second.topProcesses[0].pid, 9);

    // The texts follow the language in force at each snapshot, not the one at construction.
    language = scan::AppResolvedLanguage::Chinese;
    const auto chinese = status.snapshot(given);
    EXPECT_EQ(chinese.uptime, "1 天 1 小时");
    EXPECT_EQ(chinese.disks->front().name, "内置磁盘");
}

// The Trash shown is the home trash the Trash layer uses, asked of the worker first.
TEST(LocalSystemStatusTest, TrashIsTheHomeTrashSizedByTheWorkerFirst) {
    struct FolderCase {
        const char* name;
        std::map<std::string, std::string> variables;
        std::string expected;
    };
    const std::vector<FolderCase> folders{
        {"default data home", {{"HOME", "/elsewhere"}}, "/h/.local/share/Trash/files"},
        {"XDG_DATA_HOME", {{"XDG_DATA_HOME", "/data/xdg"}}, "/data/xdg/Trash/files"},
        {"relative XDG_DATA_HOME is ignored", {{"XDG_DATA_HOME", "data"}}, "/h/.local/share/Trash/files"},
    };
    for (const FolderCase& c : folders) {
        // The environment is a plain lookup function, so the cases need not change the variables
        // of the process, which other tests share.
        const platform::Environment environment = [&c](std::string_view name) -> std::optional<std::string> {
            const auto it = c.variables.find(std::string(name));
            return it == c.variables.end() ? std::nullopt : std::optional(it->second);
        };
        // The home passed in decides, not the HOME variable: the first case sets HOME to
        // /elsewhere and still expects a folder below /h.
        EXPECT_EQ(homeTrashFilesFolder("/h", environment), c.expected) << c.name;
    }

    sorvi::testing::TempDir root;
    root.writeFile("Trash/files/old.bin", std::string(10000, 'x'));
    std::vector<std::string> asked;
    // The callback captures this variable by reference, so resetting it further down changes what
    // the worker answers after the sources have been moved.
    std::optional<TrashSize> workerAnswer = TrashSize{777, true};
    StatusSources sources;
    sources.trashPath = root / "Trash/files";
    sources.trashSummary = [&](const std::string& path) {
        asked.push_back(path);
        return workerAnswer;
    };
    auto now = std::chrono::system_clock::time_point{} + std::chrono::hours(500000);
    sources.wallClock = [&] { return now; };
    LocalSystemStatus status(std::move(sources));

    const TrashSize fromWorker = status.trashSize();
    EXPECT_EQ(fromWorker.bytes, 777);
    EXPECT_TRUE(fromWorker.approximate);
    EXPECT_EQ(asked, std::vector<std::string>{root / "Trash/files"});

    // The clock must pass the 30 seconds for which an answer is kept; otherwise the worker's 777
    // would be returned again and the fallback would not run.
    now += std::chrono::seconds(31);
    workerAnswer.reset();  // no worker, or no summary of the folder: measured here
    const TrashSize inProcess = status.trashSize();
    // The expected value is the allocated size of the file, not its 10000 bytes of content, so the
    // check holds whatever the block size of the file system is.
    EXPECT_EQ(inProcess.bytes, sorvi::testing::allocatedBytes(root / "Trash/files/old.bin"));
    EXPECT_FALSE(inProcess.approximate);
    // The second call still asked the worker before measuring the folder itself.
    EXPECT_EQ(asked.size(), 2u);
}

// A home without a Trash folder has an empty Trash (0, not unknown): no worker starts at the
// 3-second refreshes, and that answer is kept for 30 seconds like a found size.
TEST(LocalSystemStatusTest, MissingTrashFolderStartsNoWorkerAndIsCached) {
    sorvi::testing::TempDir root;
    int workerStarts = 0;
    StatusSources sources;
    sources.trashPath = root / "Trash/files";
    sources.trashSummary = [&](const std::string&) -> std::optional<TrashSize> {
        ++workerStarts;
        // The answer differs from 0 on purpose: a result of 0 proves that the worker's figure was
        // not used.
        return TrashSize{4096, false};
    };
    auto now = std::chrono::system_clock::time_point{} + std::chrono::hours(500000);
    sources.wallClock = [&] { return now; };
    LocalSystemStatus status(std::move(sources));

    // The calls come at 0, 3 and so on up to 18 seconds, and the clock stands at 21 when the loop
    // ends. The first answer is still the stored one then.
    for (int refresh = 0; refresh < 7; ++refresh) {
        EXPECT_EQ(status.trashSize().bytes, 0) << refresh;
        now += std::chrono::seconds(3);
    }
    EXPECT_EQ(workerStarts, 0);

    root.writeFile("Trash/files/kept.bin", std::string(10, 'x'));
    EXPECT_EQ(status.trashSize().bytes, 0);  // 21 s after the answer
    now += std::chrono::seconds(9);
    // The answer expires at exactly 30 seconds, not after them: 21 + 9 is enough for a new
    // measurement.
    EXPECT_EQ(status.trashSize().bytes, 4096);  // 30 s after: the folder now exists
    EXPECT_EQ(workerStarts, 1);
    now += std::chrono::seconds(3);
    // The worker's answer is now the stored one, and the count of starts stays at 1.
    EXPECT_EQ(status.trashSize().bytes, 4096);
    EXPECT_EQ(workerStarts, 1);
}

// A one-shot reader gets rates that compare two samples, as the live overview shows them.
TEST(LocalSystemStatusTest, SettledSnapshotHasRatesFromTwoSamples) {
    sorvi::testing::TempDir root;
    root.writeFile("proc/stat", "cpu 0 0 0 0\ncpu0 100 0 100 800 0 0 0 0\n");
    root.writeFile("proc/diskstats", " 259 0 nvme0n1 1 0 2048 0 1 0 4096 0 0 0 0\n");
    root.writeFile("sys/block/nvme0n1/device/model", "x");
    platform::testing::FakeNetworkInterfaces network;
    platform::InterfaceAddressEntry link;
    link.name = "eth0";
    link.up = true;
    link.family = platform::InterfaceAddressEntry::Family::Link;
    link.rxBytes = 0;
    link.txBytes = 0;
    // One interface appears as two entries with the same name: the link entry carries the byte
    // counters and the IPv4 entry carries the address. The counters are cleared here so that they
    // are present in one place only.
    platform::InterfaceAddressEntry address = link;
    address.family = platform::InterfaceAddressEntry::Family::IPv4;
    address.address = "192.168.1.5";
    address.rxBytes.reset();
    address.txBytes.reset();
    network.list = {link, address};

    StatusSources sources;
    sources.proc = platform::ProcReader(root / "proc");
    sources.sysfs = platform::SysfsReader(root / "sys");
    sources.network = &network;
    auto now = std::chrono::system_clock::time_point{} + std::chrono::hours(500000);
    sources.wallClock = [&] { return now; };
    sources.language = [] { return scan::AppResolvedLanguage::English; };
    int pauses = 0;
    sources.sleep = [&](std::chrono::milliseconds pause) {
        // Each pause moves the fake clock, so the rates are divided by exactly the time the code
        // asked to wait.
        now += pause;
        // The short processor pauses also arrive here. Only the two-second one separates the
        // samples, so the counters change there and it alone is counted.
        if (pause != std::chrono::seconds(2)) return;
        ++pauses;
        // Between the samples: 2 MiB read from the disk and 4 MiB received.
        root.writeFile("proc/diskstats", " 259 0 nvme0n1 2 0 6144 0 1 0 4096 0 0 0 0\n");
        // Entry 0 is the link entry, the one with the counters.
        network.list[0].rxBytes = 4 << 20;
    };
    LocalSystemStatus status(std::move(sources));

    const SystemReport report = status.settledSnapshot(std::chrono::seconds(2));
    EXPECT_EQ(pauses, 1);
    ASSERT_TRUE(report.diskIO.has_value());
    ASSERT_TRUE(report.diskIO->readRate.has_value());
    // Both samples are read after the processor's 0.2 s pause: 2.2 s apart.
    EXPECT_NEAR(*report.diskIO->readRate, 2.0 / 2.2, 1e-6);
    EXPECT_NEAR(*report.diskIO->writeRate, 0.0, 1e-9);
    ASSERT_TRUE(report.network.has_value());
    ASSERT_EQ(report.network->size(), 1u);
    ASSERT_TRUE(report.network->front().down.has_value());
    EXPECT_NEAR(*report.network->front().down, 4.0 / 2.2, 1e-6);
}

}  // namespace
}  // namespace sorvi::status

namespace sorvi::status {
namespace {

// The real sources of this machine give real figures (what Linux cannot tell stays unknown).
TEST(LocalSystemStatusTest, ThisMachineGivesRealFigures) {
    sorvi::testing::TempDir home;
    // Only HOME is answered, so an XDG_DATA_HOME set for the user running the tests cannot lead
    // the status object to that user's real Trash.
    const platform::Environment onlyHome = [&home](std::string_view name) -> std::optional<std::string> {
        if (name == "HOME") return home.path();
        return std::nullopt;
    };
    auto status = LocalSystemStatus::forThisMachine(home.path(), scan::AppResolvedLanguage::English, onlyHome);
    auto listing = status->processSnapshot();
    ASSERT_FALSE(listing.rows.empty());
    // The test's own process is the one row that must be present on every machine.
    const auto self = std::find_if(listing.rows.begin(), listing.rows.end(),
                                   [](const auto& row) { return row.pid == static_cast<std::int64_t>(::getpid()); });
    ASSERT_NE(self, listing.rows.end());
    EXPECT_EQ(listing.startTicks.count(::getpid()), 1u);

    // Passing the listing in makes the process count comparable; a fresh listing could differ, as
    // processes start and end between the two calls.
    auto report = status->snapshot(listing.rows);
    ASSERT_TRUE(report.cpu && report.memory && report.disks);
    EXPECT_TRUE(report.cpu->usage.has_value());
    EXPECT_GE(*report.cpu->logicalCPU, 1);
    EXPECT_GT(*report.memory->total, 0);
    EXPECT_TRUE(report.memory->usedPercent.has_value());
    ASSERT_FALSE(report.disks->empty());
    EXPECT_GT(report.disks->front().total.value_or(0), 0);
    EXPECT_EQ(report.procs, static_cast<std::int64_t>(listing.rows.size()));
    EXPECT_FALSE(report.proxy.has_value());  // not knowable here: unknown, not "off"
    EXPECT_EQ(report.trashSize, 0);  // this home has no Trash yet: it is empty
    // A find limited to position 0 tests for the prefix; what follows it depends on the machine.
    EXPECT_EQ(report.platform->rfind("linux ", 0), 0u);
}

}  // namespace
}  // namespace sorvi::status
