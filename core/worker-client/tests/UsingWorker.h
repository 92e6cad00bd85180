#pragma once

#include <optional>
#include <string>

#include "core/worker-client/NativeWorkerClient.h"

namespace sorvi::workerclient::testing {

// Every worker run reaches the scanning worker at `location` (this build's) while this lives,
// as the application's runs reach its own; the usual lookup again afterwards.
class UsingWorker {
public:
    explicit UsingWorker(std::string location) { NativeWorkerClient::useWorkerForBenchmarks(std::move(location)); }
    ~UsingWorker() { NativeWorkerClient::useWorkerForBenchmarks(std::nullopt); }
    UsingWorker(const UsingWorker&) = delete;
    UsingWorker& operator=(const UsingWorker&) = delete;
};

}  // namespace sorvi::workerclient::testing
