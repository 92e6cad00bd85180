// Prints one status snapshot of this machine: `sorvi-status [--twice]`. With --twice a second
// snapshot follows one second later, so that the throughput figures have a previous sample.
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <thread>

#include "core/system-status/LocalSystemStatus.h"
#include "core/system-status/StatusReportText.h"

int main(int argc, char** argv) {
    const char* home = std::getenv("HOME");
    auto status = sorvi::status::LocalSystemStatus::forThisMachine(home ? home : "/", sorvi::scan::AppResolvedLanguage::English);
    const bool twice = argc > 1 && std::string_view(argv[1]) == "--twice";
    if (twice) {
        (void)status->snapshot(status->processSnapshot().rows);
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    const auto report = status->snapshot(status->processSnapshot().rows);
    std::fputs(sorvi::status::describeReport(report).c_str(), stdout);
    return 0;
}
