#pragma once

#include <string>

#include "platform/Result.h"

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
};

}  // namespace sorvi::apppreviews
