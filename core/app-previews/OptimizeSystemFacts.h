#pragma once

#include <string>

#include "platform/Result.h"

namespace sorvi::platform {
class SettingsStore;
}

namespace sorvi::apppreviews {

// What the maintenance steps need to know about this machine. Tests build it by hand; the
// application takes current().
struct OptimizeSystemFacts {
    // The freedesktop.org thumbnail cache ($XDG_CACHE_HOME/thumbnails), this platform's
    // counterpart of the QuickLook thumbnail cache.
    std::string thumbnailCache;
    // systemd-resolved runs, so its DNS cache can be flushed (resolvectl flush-caches).
    bool dnsCacheServiceRunning = false;
    // The program that asks the DNS resolver service to flush its caches.
    std::string resolverControlProgram = "/usr/bin/resolvectl";

    // From the process environment ($XDG_CACHE_HOME, $HOME) and the resolver's socket in /run.
    // Fails when there is no usable home folder.
    [[nodiscard]] static platform::Result<OptimizeSystemFacts> current();

    // For end-to-end tests only: the absolute path of a program that stands in for the resolver
    // control program. While it is set, the DNS step runs that program (as if the resolver
    // service ran), so tests never touch the machine's own services.
    static constexpr const char* testingResolverControlProgramKey = "testing.optimize.resolverControlProgram";
    // These facts with the test stand-in of `settings` applied, when it names an absolute path.
    [[nodiscard]] OptimizeSystemFacts withTestingSettings(const platform::SettingsStore& settings) const;
};

}  // namespace sorvi::apppreviews
