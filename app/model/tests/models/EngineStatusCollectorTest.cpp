#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <vector>

#include "app/model/models/EngineStatusCollector.h"
#include "engine/tests/EngineTestSupport.h"
#include "platform/ProcessTable.h"
#include "platform/testing/TempDir.h"

namespace sorvi::appmodel {
namespace {

using status::SystemReport;

// A collection hands on every process the engine listed, in the engine's order, each with the
// start time it had when it was listed: the overview's table lists and searches them all.
TEST(EngineStatusCollectorTest, EveryListedProcessIsCollectedWithItsStartTime) {
    std::vector<SystemReport::ProcessInfo> listed;
    for (int i = 0; i < 150; ++i) {
        SystemReport::ProcessInfo row;
        row.pid = i == 0 ? static_cast<std::int64_t>(::getpid()) : std::int64_t{4'000'000} + i;  // others: no such process
        row.name = "process-" + std::to_string(i);
        row.cpu = static_cast<double>(i % 7);
        row.memory = static_cast<double>(i % 5);
        listed.push_back(row);
    }
    auto dependencies = engine::testsupport::strictDependencies();
    dependencies.status = [listed](engine::ScannerBackend, const engine::CancellationPointer&)
        -> engine::OperationResult<engine::EngineOperationOutput> {
        return engine::EngineOperationOutput{engine::EngineResult(engine::AppStatusResult{SystemReport{}, listed}), {}, false};
    };
    auto engineInstance = std::make_shared<engine::SorviEngine>(engine::SorviEngineConfiguration(1, 1.0), dependencies);
    sorvi::testing::TempDir home("sorvi-collector");
    EngineStatusCollector collector(engineInstance, std::make_shared<platform::LinuxProcessTable>(), home.path());

    const StatusCollection collection = collector.collect();
    ASSERT_TRUE(collection.report.has_value());
    EXPECT_TRUE(collection.listedProcesses);
    EXPECT_EQ(collection.processes, listed);
    ASSERT_EQ(collection.startTicks.count(::getpid()), 1u);
    EXPECT_GT(collection.startTicks.at(::getpid()), 0u);
    EXPECT_EQ(collection.startTicks.size(), 1u);  // processes that are gone have none
}

}  // namespace
}  // namespace sorvi::appmodel
