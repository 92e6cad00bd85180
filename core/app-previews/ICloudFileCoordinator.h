#pragma once

#include <functional>
#include <string>

#include "platform/Result.h"

namespace sorvi::apppreviews {

// Coordinates a change of a file with the cloud file provider that syncs it, so that the
// provider does not write the file while we move it. `accessor` performs the change; its
// failure is returned as it is, a failure of the coordination itself otherwise. Blocks until
// the accessor has run. Thread-safe.
class ICloudFileCoordinator {
public:
    virtual ~ICloudFileCoordinator() = default;
    [[nodiscard]] virtual platform::Status coordinateDeletion(const std::string& path,
                                                              const std::function<platform::Status()>& accessor) const = 0;
};

// This platform has no file provider to coordinate with: the accessor runs at once.
class DirectFileCoordinator final : public ICloudFileCoordinator {
public:
    [[nodiscard]] platform::Status coordinateDeletion(const std::string&,
                                                      const std::function<platform::Status()>& accessor) const override {
        return accessor();
    }
};

}  // namespace sorvi::apppreviews
