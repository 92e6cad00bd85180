/*
 * Lets a test dictate desktop facts: each query copies back one public field, and a field left
 * unset answers nullopt. Nothing is locked, so set the fields before other threads ask.
 */
#pragma once

#include "platform/DesktopFactsSource.h"

namespace sorvi::platform::testing {

// Answers whatever the test put in its public fields.
class FakeDesktopFacts final : public DesktopFactsSource {
public:
    std::optional<std::int64_t> gpuCores;
    std::optional<double> refreshRate;
    std::optional<SystemProxySetting> proxy;

    [[nodiscard]] std::optional<std::int64_t> graphicsCoreCount() override { return gpuCores; }
    [[nodiscard]] std::optional<double> mainDisplayRefreshRate() override { return refreshRate; }
    [[nodiscard]] std::optional<SystemProxySetting> systemProxy() override { return proxy; }
};

}  // namespace sorvi::platform::testing
