#include "core/app-previews/OptimizeSystemFacts.h"

#include "platform/Paths.h"
#include "platform/TreeWalker.h"

namespace sorvi::apppreviews {

platform::Result<OptimizeSystemFacts> OptimizeSystemFacts::current() {
    auto folders = platform::UserFolders::fromEnvironment(platform::processEnvironment());
    if (!folders) return folders.error();
    OptimizeSystemFacts facts;
    facts.thumbnailCache = platform::appendComponent(folders->cacheHome, "thumbnails");
    // systemd-resolved answers on this socket while it runs.
    facts.dnsCacheServiceRunning = platform::pathExistsFollowingLinks("/run/systemd/resolve/io.systemd.Resolve");
    return facts;
}

}  // namespace sorvi::apppreviews
