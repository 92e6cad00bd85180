// Prints one status snapshot of this machine: `sorvi-status`. Like the live overview, it takes
// two samples one second apart, so the processor, disk and network rates compare real figures.
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "core/system-status/LocalSystemStatus.h"
#include "core/system-status/StatusReportText.h"

int main() {
    const char* home = std::getenv("HOME");
    auto status = sorvi::status::LocalSystemStatus::forThisMachine(home ? home : "/", sorvi::scan::AppResolvedLanguage::English);
    const auto report = status->settledSnapshot(std::chrono::seconds(1));
    std::fputs(sorvi::status::describeReport(report).c_str(), stdout);
    return 0;
}
