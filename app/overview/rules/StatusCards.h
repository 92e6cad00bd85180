#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/overview/rules/OverviewTheme.h"
#include "core/system-report/SystemReport.h"

namespace sorvi::overview {

using status::SystemReport;

// One line of a status card.
struct StatusCardRowData {
    std::string label{};
    std::string value{};
    std::optional<double> percent{};
    std::optional<ThemeColor> colorOverride{};

    // The row's identity in its list: label, "-", value.
    [[nodiscard]] std::string id() const { return label + "-" + value; }
    friend bool operator==(const StatusCardRowData&, const StatusCardRowData&) = default;
};

struct CPUVisualBody {
    std::optional<double> usage{};
    std::vector<double> cores{};
    bool coresEstimated = false;
    std::string loadText{};
    int columns = 4;
    friend bool operator==(const CPUVisualBody&, const CPUVisualBody&) = default;
};

struct MemoryVisualBody {
    double usedPercent = 0;
    std::optional<double> swapPercent{};
    std::optional<std::int64_t> usedBytes{};
    std::optional<std::int64_t> totalBytes{};
    std::optional<std::int64_t> availBytes{};
    std::optional<std::int64_t> cachedBytes{};
    std::optional<std::int64_t> swapUsedBytes{};
    std::optional<std::int64_t> swapTotalBytes{};
    std::optional<std::string> pressure{};
    friend bool operator==(const MemoryVisualBody&, const MemoryVisualBody&) = default;
};

struct GPUVisualBody {
    std::optional<std::string> name{};
    std::optional<double> usage{};
    std::optional<double> memoryUsed{};
    std::optional<double> memoryTotal{};
    std::optional<std::int64_t> coreCount{};
    std::optional<std::string> note{};
    std::optional<double> temperature{};
    friend bool operator==(const GPUVisualBody&, const GPUVisualBody&) = default;
};

struct DiskVisualBody {
    struct Item {
        std::string id{};
        std::string label{};
        std::optional<std::string> volumeName{};
        std::string usedText{};
        std::string freeText{};
        std::optional<std::string> totalText{};
        std::optional<std::string> deviceText{};
        bool isExternal = false;
        std::optional<double> percent{};
        std::optional<std::string> detail{};
        friend bool operator==(const Item&, const Item&) = default;
    };
    std::vector<Item> disks{};
    std::optional<double> readRate{};
    std::optional<double> writeRate{};
    std::vector<double> readHistory{};
    std::vector<double> writeHistory{};
    friend bool operator==(const DiskVisualBody&, const DiskVisualBody&) = default;
};

struct PowerVisualBody {
    struct Chip {
        std::string icon{};
        std::string text{};
        ThemeColor tint = ThemeColor::Muted;
        friend bool operator==(const Chip&, const Chip&) = default;
    };
    std::optional<double> percent{};
    bool isCharging = false;
    std::string statusText{};
    std::optional<double> adapterPower{};
    std::optional<double> systemPower{};
    std::optional<double> batteryPower{};
    std::vector<Chip> chips{};
    friend bool operator==(const PowerVisualBody&, const PowerVisualBody&) = default;
};

struct NetworkVisualBody {
    double downRate = 0;
    double upRate = 0;
    std::vector<double> rxHistory{};
    std::vector<double> txHistory{};
    friend bool operator==(const NetworkVisualBody&, const NetworkVisualBody&) = default;
};

struct ProcessVisualBody {
    std::vector<StatusCardRowData> rows{};
    friend bool operator==(const ProcessVisualBody&, const ProcessVisualBody&) = default;
};

using StatusCardBody = std::variant<std::monostate, CPUVisualBody, MemoryVisualBody, GPUVisualBody, DiskVisualBody,
                                    PowerVisualBody, NetworkVisualBody, ProcessVisualBody>;

// One card of the status grid. The title is unique among the cards and is their identity.
struct StatusCardData {
    std::string title{};
    std::string systemImage{};
    std::vector<StatusCardRowData> rows{};
    StatusCardBody customBody{};
    friend bool operator==(const StatusCardData&, const StatusCardData&) = default;
};

// Builders: pure functions of one report, in the given interface language. None fails; an
// absent section gives the card's fallback, an absent value stays absent, and a value that is
// not a finite number is treated as absent.
struct StatusCards {
    StatusCards() = delete;

    [[nodiscard]] static StatusCardData cpuCard(const SystemReport& report, Language language);
    [[nodiscard]] static std::string cpuLoadText(const SystemReport& report, Language language);
    [[nodiscard]] static StatusCardData memoryCard(const SystemReport& report, Language language);
    [[nodiscard]] static std::optional<StatusCardData> gpuCard(const SystemReport& report, Language language);
    [[nodiscard]] static StatusCardData diskCard(const SystemReport& report, Language language);
    [[nodiscard]] static StatusCardData powerCard(const SystemReport& report, Language language);
    [[nodiscard]] static StatusCardData networkCard(const SystemReport& report, Language language);
    // `processUsage` is the model's own list; when empty the report's top processes are used.
    [[nodiscard]] static StatusCardData processesCard(const SystemReport& report,
                                                      const std::vector<SystemReport::ProcessInfo>& processUsage,
                                                      Language language);

    // The grid in its fixed order: processor, memory, graphics (when built), disk, power,
    // network, processes.
    [[nodiscard]] static std::vector<StatusCardData> allCards(const SystemReport& report,
                                                              const std::vector<SystemReport::ProcessInfo>& processUsage,
                                                              Language language);

    // Transfer rates in MB/s: absent, not finite or below 0.01 "0 MB/s"; below 1 "%.0f KB/s" of
    // the rate × 1024; otherwise "%.1f MB/s".
    [[nodiscard]] static std::string formatRate(double rate);
    [[nodiscard]] static std::string formatDiskRate(std::optional<double> rate);
    // Megabytes: below 1024 "%.0f MB", else "%.1f GB" of the amount / 1024.
    [[nodiscard]] static std::string formatGPUMemory(double megabytes);
    [[nodiscard]] static std::string pressureLabel(const std::string& pressure, Language language);
    [[nodiscard]] static double highestUsedPercent(const std::vector<DiskVisualBody::Item>& items);
    // The processor model, followed by ", <n>GPU" when the first graphics record has cores.
    [[nodiscard]] static std::optional<std::string> processorSummary(const SystemReport& report);
    // "可用 " / "Available " and the size of total − used, not below 0.
    [[nodiscard]] static std::string freeSpaceText(std::int64_t totalBytes, std::int64_t usedBytes, Language language);
};

}  // namespace sorvi::overview
