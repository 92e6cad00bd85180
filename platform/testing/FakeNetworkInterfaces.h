#pragma once

#include <vector>

#include "platform/NetworkInterfaceSource.h"

namespace sorvi::platform::testing {

// Answers the entries the test sets (or fails when `failure` is set).
class FakeNetworkInterfaces final : public NetworkInterfaceSource {
public:
    std::vector<InterfaceAddressEntry> list;
    std::optional<Error> failure;

    [[nodiscard]] Result<std::vector<InterfaceAddressEntry>> entries() override {
        if (failure) return *failure;
        return list;
    }
};

}  // namespace sorvi::platform::testing
