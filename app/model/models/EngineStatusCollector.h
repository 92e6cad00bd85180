#pragma once

#include <memory>
#include <string>

#include "app/model/models/AppModelServices.h"

namespace sorvi::engine {
class SorviEngine;
}

namespace sorvi::appmodel {

// One system-status job on the engine, folded into a collection: the report, every listed
// process with its start time (the overview's table lists and searches them all), and the
// bytes available to the user on the home volume. Blocking; thread-safe (the engine and the
// process table are).
class EngineStatusCollector final : public StatusCollector {
public:
    EngineStatusCollector(std::shared_ptr<engine::SorviEngine> engine, std::shared_ptr<platform::ProcessTable> table,
                          std::string homePath);

    [[nodiscard]] StatusCollection collect() override;

private:
    std::shared_ptr<engine::SorviEngine> m_engine;
    std::shared_ptr<platform::ProcessTable> m_table;
    std::string m_home;
};

}  // namespace sorvi::appmodel
