/*
 * Checks how a SystemReport and a separate process list turn into the cards of the overview page.
 * A test parses a recorded report or sets a few fields, calls allCards, a single card function or
 * a text helper, and compares titles, rows and the typed body that bodyOf takes out of the card.
 * Card order is fixed, but the GPU card drops out when it has no figures and the later cards move
 * up: the disk card is at index 3 for the laptop and at index 2 for the empty and the desktop
 * report.
 */
#include "app/overview/rules/StatusCards.h"

#include <cmath>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "RecordedReports.h"
#include "core/system-report/SystemReport.h"

namespace sorvi::overview {
namespace {

using testing::kDesktopReport;
using testing::kLaptopReport;
using testing::parsedReport;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Reads a card's body as the expected type. If the card holds another type, the test is marked
// failed and a default body is returned, so the following checks do not dereference null. The
// result points into the card, so keep the card in a variable for as long as the reference is
// used; a temporary card is good only within one full expression.
template <typename Body>
const Body& bodyOf(const StatusCardData& card) {
    const Body* body = std::get_if<Body>(&card.customBody);
    EXPECT_NE(body, nullptr) << card.title;
    // Static because a reference to it is returned; each body type gets its own.
    static const Body empty{};
    return body ? *body : empty;
}

std::vector<std::string> titlesOf(const std::vector<StatusCardData>& cards) {
    std::vector<std::string> titles;
    for (const auto& card : cards) titles.push_back(card.title);
    return titles;
}

TEST(StatusCardsTest, LaptopReportFillsEveryCardInBothLanguages) {
    const auto report = parsedReport(kLaptopReport);
    const auto english = StatusCards::allCards(report, {}, Language::English);
    EXPECT_EQ(titlesOf(english), (std::vector<std::string>{"CPU", "Memory", "GPU", "Disk", "Power", "Network", "Processes"}));
    const auto chinese = StatusCards::allCards(report, {}, Language::Chinese);
    EXPECT_EQ(titlesOf(chinese), (std::vector<std::string>{"CPU", "内存", "GPU", "磁盘", "电源", "网络", "进程"}));

    const auto& cpu = bodyOf<CPUVisualBody>(english[0]);
    EXPECT_EQ(english[0].systemImage, "cpu");
    EXPECT_EQ(cpu.usage, 91.26);
    EXPECT_EQ(cpu.cores, (std::vector<double>{10, 20, 30, 40, 50}));
    EXPECT_EQ(cpu.columns, 4);
    EXPECT_EQ(cpu.loadText, "1.50 / 1.25 / 1.00, 8 cores");
    EXPECT_EQ(bodyOf<CPUVisualBody>(chinese[0]).loadText, "1.50 / 1.25 / 1.00, 8 个核心");

    const auto& memory = bodyOf<MemoryVisualBody>(english[1]);
    EXPECT_EQ(memory.usedPercent, 75.0);
    EXPECT_EQ(memory.swapPercent, 25.0);
    // Total minus used: 16 GB - 12 GB = 4 GB. The 2 GB of cached memory is not added.
    EXPECT_EQ(memory.availBytes, 4000000000);
    EXPECT_EQ(memory.pressure, "warn");

    const auto& gpu = bodyOf<GPUVisualBody>(english[2]);
    EXPECT_EQ(english[2].systemImage, "cpu.fill");
    // The GPU record has no temperature of its own; this is the thermal section's "gpu_temp".
    EXPECT_EQ(gpu.temperature, 54.25);
    EXPECT_EQ(gpu.coreCount, 96);

    const auto& disk = bodyOf<DiskVisualBody>(english[3]);
    ASSERT_EQ(disk.disks.size(), 3u);
    // Internal disks come before external ones, although the recording lists the external disk
    // second. An id joins the kind, a position counted from 0 and the mount path. The visible
    // label counts from 1, and only when there are several disks of that kind, hence INTR1 and
    // INTR2 but plain EXTR.
    EXPECT_EQ(disk.disks[0].id, "INTR-0-/");
    EXPECT_EQ(disk.disks[0].label, "INTR1");
    EXPECT_EQ(disk.disks[0].volumeName, std::nullopt);  // named like its mount path
    EXPECT_EQ(disk.disks[0].detail, "EXT4 · /");
    // Disk sizes use decimal units: 400000000000 bytes are 400 GB. Free space is worked out as
    // total minus used.
    EXPECT_EQ(disk.disks[0].usedText, "400 GB");
    EXPECT_EQ(disk.disks[0].freeText, "100 GB");
    EXPECT_EQ(disk.disks[0].totalText, "500 GB");
    EXPECT_EQ(disk.disks[1].label, "INTR2");
    EXPECT_EQ(disk.disks[1].id, "INTR-1-/home");
    EXPECT_EQ(disk.disks[1].volumeName, "home");
    EXPECT_EQ(disk.disks[2].label, "EXTR");
    EXPECT_TRUE(disk.disks[2].isExternal);
    EXPECT_EQ(disk.disks[2].deviceText, "/dev/sdb1");
    // The external disk counts too: the highest of 80, 50 and 96.
    EXPECT_EQ(StatusCards::highestUsedPercent(disk.disks), 96.0);
    EXPECT_EQ(disk.readRate, 0.5);
    EXPECT_EQ(disk.writeHistory, (std::vector<double>{12.34}));

    const auto& power = bodyOf<PowerVisualBody>(english[4]);
    EXPECT_EQ(english[4].systemImage, "bolt.batteryblock");
    EXPECT_EQ(power.percent, 64.5);
    EXPECT_FALSE(power.isCharging);
    // 11.25 lies exactly between two one-decimal values and is rounded to the even digit, giving
    // 11.2.
    EXPECT_EQ(power.statusText, "On battery · 2:30 left · 11.2W");
    EXPECT_EQ(bodyOf<PowerVisualBody>(chinese[4]).statusText, "使用电池 · 剩余 2:30 · 11.2W");
    // The measured capacity decides the health text: 70 gives "Fair", although the recording's own
    // health word is "Good".
    EXPECT_EQ(power.chips, (std::vector<PowerVisualBody::Chip>{
                               {"heart.fill", "Fair · 70%", ThemeColor::Amber},
                               {"arrow.triangle.2.circlepath", "312 cycles", ThemeColor::Muted},
                               {"thermometer.medium", "31.5°C", ThemeColor::Muted},
                               {"fan", "2400 RPM", ThemeColor::Muted},
                           }));
    EXPECT_EQ(bodyOf<PowerVisualBody>(chinese[4]).chips[0].text, "一般 · 70%");
    EXPECT_EQ(bodyOf<PowerVisualBody>(chinese[4]).chips[1].text, "312 次");

    // The proxy comes first, then an interface that has an address. The "lo" entry is passed over
    // because its ip is empty.
    EXPECT_EQ(english[5].rows, (std::vector<StatusCardRowData>{{"Proxy", "HTTP · proxy.lan:3128"}, {"wlan0", "192.168.1.20"}}));
    const auto& network = bodyOf<NetworkVisualBody>(english[5]);
    // Rates are summed over all interfaces, "lo" included: 0.25 + 1.5 = 1.75 down and 0.25 + 0.125
    // = 0.375 up.
    EXPECT_EQ(network.downRate, 1.75);  // rx rates preferred over "down"
    EXPECT_EQ(network.upRate, 0.375);   // "up" where no tx rate is given
    EXPECT_EQ(network.rxHistory, (std::vector<double>{0.5, 1.75}));

    // Total line, then the three busiest by processor (equal shares keep their order).
    const auto& processes = english[6];
    EXPECT_EQ(processes.rows, (std::vector<StatusCardRowData>{{"Total", "312"}}));
    // The third element is the number behind the text. Equal shares follow the recording's order,
    // so "compiler" precedes "editor".
    EXPECT_EQ(bodyOf<ProcessVisualBody>(processes).rows,
              (std::vector<StatusCardRowData>{{"browser", "88.0%", 88.0}, {"compiler", "12.5%", 12.5}, {"editor", "12.5%", 12.5}}));
    EXPECT_EQ(chinese[6].rows, (std::vector<StatusCardRowData>{{"总数", "312"}}));
}

TEST(StatusCardsTest, EmptyReportGivesTheFallbackCards) {
    const status::SystemReport report;
    for (auto language : {Language::English, Language::Chinese}) {
        const bool en = language == Language::English;
        const auto cards = StatusCards::allCards(report, {}, language);
        ASSERT_EQ(cards.size(), 6u);  // no graphics card
        EXPECT_EQ(bodyOf<CPUVisualBody>(cards[0]).loadText, en ? "Core count unknown" : "核心数未知");
        // Absent, not 0, so that an unknown usage can be told from an idle processor.
        EXPECT_EQ(bodyOf<CPUVisualBody>(cards[0]).usage, std::nullopt);
        EXPECT_EQ(bodyOf<MemoryVisualBody>(cards[1]), MemoryVisualBody{});
        // Without data the disk, power and process cards fall back to one plain row, while the
        // CPU, memory and network cards keep their typed body with nothing filled in.
        EXPECT_EQ(cards[2].rows, (std::vector<StatusCardRowData>{{en ? "Disk" : "磁盘", en ? "No data" : "没有数据"}}));
        // The monostate alternative means that the card has rows only; bodyOf would fail on it.
        EXPECT_TRUE(std::holds_alternative<std::monostate>(cards[2].customBody));
        EXPECT_EQ(cards[3].systemImage, "battery.100percent");
        EXPECT_EQ(cards[3].rows, (std::vector<StatusCardRowData>{{en ? "Status" : "状态", en ? "No battery" : "没有电池"}}));
        EXPECT_TRUE(cards[4].rows.empty());
        EXPECT_EQ(bodyOf<NetworkVisualBody>(cards[4]), NetworkVisualBody{});
        EXPECT_EQ(cards[5].rows, (std::vector<StatusCardRowData>{{en ? "Status" : "状态", en ? "No data" : "没有数据"}}));
        EXPECT_TRUE(std::holds_alternative<std::monostate>(cards[5].customBody));
    }
}

TEST(StatusCardsTest, DesktopReportKeepsAbsentAndClampsNegativeFigures) {
    const auto report = parsedReport(kDesktopReport);
    const auto cards = StatusCards::allCards(report, {}, Language::English);
    ASSERT_EQ(cards.size(), 6u);  // a graphics record without usage or memory gives no card
    // A zero count of one core kind is still printed as long as the other kind has cores. When
    // both are 0 the logical count is used instead, as the load text cases below show.
    EXPECT_EQ(bodyOf<CPUVisualBody>(cards[0]).loadText, "0.50, 0P+4E");
    const auto& memory = bodyOf<MemoryVisualBody>(cards[1]);
    EXPECT_EQ(memory.swapPercent, std::nullopt);  // swap total 0
    EXPECT_EQ(memory.availBytes, 0);              // used above total
    const auto& disk = bodyOf<DiskVisualBody>(cards[2]);
    ASSERT_EQ(disk.disks.size(), 1u);
    // The only disk of its kind gets no number, and a disk without an "external" flag counts as
    // internal.
    EXPECT_EQ(disk.disks[0].label, "INTR");
    EXPECT_EQ(disk.disks[0].freeText, "0 KB");
    // The percentage is taken from the report alone; it is not worked out from used and total when
    // missing.
    EXPECT_EQ(disk.disks[0].percent, std::nullopt);
    EXPECT_EQ(disk.readRate, std::nullopt);
    EXPECT_EQ(cards[3].rows[0].value, "No battery");
    EXPECT_TRUE(cards[4].rows.empty());  // no address
    // The body keeps the raw rate. Only formatRate turns 0.009 into "0 MB/s".
    EXPECT_EQ(bodyOf<NetworkVisualBody>(cards[4]).downRate, 0.009);
}

TEST(StatusCardsTest, LoadTextCoreParts) {
    struct Case {
        status::SystemReport::CPU cpu;
        std::string english;
        std::string chinese;
    };
    // The load part and the core part are chosen separately. The list of averages is used only
    // when no single load field is set: with load5 = 2.0 and a list of 9.0 the text says 2.00. A
    // load that is NaN is printed as 0.00 and not left out.
    const std::vector<Case> cases{
        {{.logicalCPU = 8, .loadAverage = std::vector<double>{1.5, 1.25, 1.0}}, "1.50 / 1.25 / 1.00, 8 cores", "1.50 / 1.25 / 1.00, 8 个核心"},
        {{.logicalCPU = 8, .pCoreCount = 0, .eCoreCount = 0}, "8 cores", "8 个核心"},
        // English takes the singular for exactly one.
        {{.logicalCPU = 1}, "1 core", "1 个核心"},
        {{.logicalCPU = 2}, "2 cores", "2 个核心"},
        {{.logicalCPU = 0}, "0 cores", "0 个核心"},
        {{.pCoreCount = 8, .eCoreCount = 4}, "8P+4E", "8P+4E"},
        {{.load5 = 2.0, .loadAverage = std::vector<double>{9.0}}, "2.00, Core count unknown", "2.00, 核心数未知"},
        {{.load1 = kNaN}, "0.00, Core count unknown", "0.00, 核心数未知"},
    };
    for (const auto& c : cases) {
        status::SystemReport report;
        report.cpu = c.cpu;
        EXPECT_EQ(StatusCards::cpuLoadText(report, Language::English), c.english);
        EXPECT_EQ(StatusCards::cpuLoadText(report, Language::Chinese), c.chinese);
    }
}

TEST(StatusCardsTest, BatteryCyclesCountOneInTheSingular) {
    for (const auto& [cycles, english, chinese] : std::vector<std::tuple<std::int64_t, std::string, std::string>>{
             {0, "0 cycles", "0 次"}, {1, "1 cycle", "1 次"}, {2, "2 cycles", "2 次"}}) {
        status::SystemReport report;
        report.batteries = {status::SystemReport::Battery{.percent = 50, .cycleCount = cycles}};
        const auto chipText = [&](Language language) {
            // The card needs a name here: bodyOf returns a reference into it, and a temporary in
            // the loop header could be destroyed before the loop body runs.
            const StatusCardData card = StatusCards::powerCard(report, language);
            for (const auto& chip : bodyOf<PowerVisualBody>(card).chips) {
                if (chip.icon == "arrow.triangle.2.circlepath") return chip.text;
            }
            // Reached only when the chip is missing; the comparison then fails with a readable
            // text.
            return std::string("no cycle chip");
        };
        EXPECT_EQ(chipText(Language::English), english);
        EXPECT_EQ(chipText(Language::Chinese), chinese);
    }
}

TEST(StatusCardsTest, RateGraphicsMemoryAndPressureTexts) {
    // Below 0.01 a rate counts as none. From there up to 1 it is shown in KB with a factor of
    // 1024, so 0.5 gives 512 and 0.01 gives 10.24, printed as 10. There is no unit above MB, as
    // the last pair shows. Negative and non-finite rates read as zero.
    const std::vector<std::pair<double, std::string>> rates{
        {0.005, "0 MB/s"}, {0.009, "0 MB/s"}, {0.01, "10 KB/s"}, {0.5, "512 KB/s"}, {1, "1.0 MB/s"},
        {12.34, "12.3 MB/s"}, {-3, "0 MB/s"}, {kNaN, "0 MB/s"}, {kInf, "0 MB/s"}, {1e12, "1000000000000.0 MB/s"}};
    for (const auto& [rate, text] : rates) EXPECT_EQ(StatusCards::formatRate(rate), text) << rate;
    EXPECT_EQ(StatusCards::formatDiskRate(std::nullopt), "0 MB/s");

    // The input is in megabytes and the step to GB is 1024, unlike the decimal disk sizes: 3072 /
    // 1024 = 3.0.
    const std::vector<std::pair<double, std::string>> memory{{512, "512 MB"}, {1023, "1023 MB"}, {1024, "1.0 GB"}, {3072, "3.0 GB"}};
    for (const auto& [megabytes, text] : memory) EXPECT_EQ(StatusCards::formatGPUMemory(megabytes), text);

    EXPECT_EQ(StatusCards::pressureLabel("normal", Language::English), "Normal");
    EXPECT_EQ(StatusCards::pressureLabel("warn", Language::Chinese), "偏高");
    EXPECT_EQ(StatusCards::pressureLabel("critical", Language::English), "Critical");
    // A pressure word outside the known set is shown as it came, untranslated.
    EXPECT_EQ(StatusCards::pressureLabel("unusual", Language::Chinese), "unusual");
}

TEST(StatusCardsTest, NonFiniteFiguresAreAbsentNeverNaN) {
    status::SystemReport report;
    report.cpu = status::SystemReport::CPU{.usage = kNaN, .perCore = std::vector<double>{kInf, 5}};
    report.memory = status::SystemReport::Memory{.usedPercent = kNaN};
    report.gpu = {{.usage = kNaN, .memoryUsed = kNaN, .memoryTotal = kInf}};
    report.network = std::vector<status::SystemReport::Network>{{.rxRateMBs = kNaN, .txRateMBs = kInf}};
    report.networkHistory = status::SystemReport::NetworkHistory{std::vector<double>{kNaN, 1}, std::vector<double>{}};
    report.batteries = {{.percent = kNaN}};
    report.thermal = status::SystemReport::Thermal{.systemPower = kNaN, .batteryPower = kInf};

    const auto cards = StatusCards::allCards(report, {}, Language::English);
    ASSERT_EQ(cards.size(), 6u);  // graphics figures that are not numbers make no card
    EXPECT_EQ(bodyOf<CPUVisualBody>(cards[0]).usage, std::nullopt);
    // A core with a non-finite figure becomes 0 and is not removed, so the other cores keep their
    // positions.
    EXPECT_EQ(bodyOf<CPUVisualBody>(cards[0]).cores, (std::vector<double>{0, 5}));
    // Unlike the CPU usage and the battery percentage, which become absent, a NaN here turns into
    // 0.
    EXPECT_EQ(bodyOf<MemoryVisualBody>(cards[1]).usedPercent, 0);
    const auto& network = bodyOf<NetworkVisualBody>(cards[4]);
    EXPECT_EQ(network.downRate, 0);
    EXPECT_EQ(network.upRate, 0);
    EXPECT_EQ(network.rxHistory, (std::vector<double>{0, 1}));
    const auto& power = bodyOf<PowerVisualBody>(cards[3]);
    EXPECT_EQ(power.percent, std::nullopt);
    // Neither the charging flag nor a status is set, and power figures that are not finite add no
    // wattage to the text.
    EXPECT_EQ(power.statusText, "Unknown");
    EXPECT_EQ(power.batteryPower, std::nullopt);
}

TEST(StatusCardsTest, CardInclusionRules) {
    status::SystemReport report;
    // A name and a memory total of 0 are not figures worth a card, while any memory in use is, as
    // the next case shows.
    report.gpu = {{.name = "Only a name", .memoryTotal = 0}};
    EXPECT_FALSE(StatusCards::gpuCard(report, Language::English).has_value());
    report.gpu = {{.memoryUsed = 1}};
    EXPECT_TRUE(StatusCards::gpuCard(report, Language::English).has_value());

    // An enabled proxy with neither type nor host has nothing to show; a disabled one gives no row
    // even with a host.
    report.proxy = status::SystemReport::Proxy{.enabled = true, .type = "", .host = ""};
    EXPECT_TRUE(StatusCards::networkCard(report, Language::English).rows.empty());
    report.proxy->enabled = false;
    report.proxy->host = "proxy";
    EXPECT_TRUE(StatusCards::networkCard(report, Language::English).rows.empty());
    // An address without an interface name is labelled "IP". Only the first address gets a row, so
    // eth1 does not appear.
    report.network = std::vector<status::SystemReport::Network>{{.ip = "10.0.0.2"}, {.name = "eth1", .ip = "10.0.0.3"}};
    EXPECT_EQ(StatusCards::networkCard(report, Language::English).rows,
              (std::vector<StatusCardRowData>{{"IP", "10.0.0.2"}}));

    // The model's own process list wins over the report's; procs alone gives an empty body.
    report.procs = 7;
    const auto onlyTotal = StatusCards::processesCard(report, {}, Language::English);
    EXPECT_EQ(onlyTotal.rows, (std::vector<StatusCardRowData>{{"Total", "7"}}));
    EXPECT_EQ(bodyOf<ProcessVisualBody>(onlyTotal).rows.size(), 0u);
    report.topProcesses = {{.pid = 1, .name = "report", .cpu = 1}};
    const auto card = StatusCards::processesCard(report, {{.pid = 2, .cpu = 3}, {.pid = 3, .name = "quiet"}}, Language::Chinese);
    // A process with a cpu figure goes to the body; one without has no number to show there and
    // becomes a plain row reading "unknown". The report's own process is absent because the list
    // passed in is not empty.
    EXPECT_EQ(card.rows, (std::vector<StatusCardRowData>{{"总数", "7"}, {"quiet", "未知"}}));
    EXPECT_EQ(bodyOf<ProcessVisualBody>(card).rows, (std::vector<StatusCardRowData>{{"进程", "3.0%", 3.0}}));
}

TEST(StatusCardsTest, BatteryHealthBandsAndSummaries) {
    struct Case {
        std::optional<std::int64_t> capacity;
        std::optional<std::string> health;
        std::string text;
        ThemeColor tint;
    };
    // Word and tint change at different capacities, so they have to be checked as pairs: 84
    // already reads "Fair" but still has the Success tint, and 69 reads "Poor" while its tint is
    // still Amber. Without a capacity the report's health word is shown as it is, in Muted.
    const std::vector<Case> cases{{85, {}, "Good · 85%", ThemeColor::Success}, {84, {}, "Fair · 84%", ThemeColor::Success},
                                  {79, {}, "Fair · 79%", ThemeColor::Amber},   {69, {}, "Poor · 69%", ThemeColor::Amber},
                                  {59, {}, "Poor · 59%", ThemeColor::Danger},  {{}, "Service", "Service", ThemeColor::Muted}};
    for (const auto& c : cases) {
        status::SystemReport report;
        report.batteries = {{.charging = true, .health = c.health, .capacity = c.capacity}};
        const auto card = StatusCards::powerCard(report, Language::English);
        const auto& body = bodyOf<PowerVisualBody>(card);
        // Has to stop the test, because the next line reads the first chip.
        ASSERT_FALSE(body.chips.empty());
        EXPECT_EQ(body.chips[0], (PowerVisualBody::Chip{"heart.fill", c.text, c.tint}));
        EXPECT_TRUE(body.isCharging);
        EXPECT_EQ(body.statusText, "Charging");
    }
    status::SystemReport none;
    // One battery with no fields set is not the same as no battery: the card keeps its typed body,
    // only without chips.
    none.batteries = {{}};
    EXPECT_TRUE(bodyOf<PowerVisualBody>(StatusCards::powerCard(none, Language::English)).chips.empty());

    status::SystemReport report;
    report.hardware = status::SystemReport::Hardware{.cpuModel = "Apple M2 Pro"};
    report.gpu = {{.coreCount = 10}};
    EXPECT_EQ(StatusCards::processorSummary(report), "Apple M2 Pro, 10GPU");
    // Without a processor name there is no summary at all, even though the GPU core count is still
    // there.
    report.hardware->cpuModel = "";
    EXPECT_EQ(StatusCards::processorSummary(report), std::nullopt);
    // The arguments are total and used, and the difference never goes below zero: 100 - 120 reads
    // as 0 KB, and 2000000000 - 1000000000 as 1 GB.
    EXPECT_EQ(StatusCards::freeSpaceText(100, 120, Language::English), "Available 0 KB");
    EXPECT_EQ(StatusCards::freeSpaceText(2000000000, 1000000000, Language::Chinese), "可用 1 GB");
}

}  // namespace
}  // namespace sorvi::overview
