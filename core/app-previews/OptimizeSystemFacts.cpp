/*
 * Collects what the maintenance steps depend on from the process environment and the file system,
 * and lets a stored setting replace the DNS part of the result.
 */
#include "core/app-previews/OptimizeSystemFacts.h"

#include "platform/Paths.h"
#include "platform/Settings.h"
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

OptimizeSystemFacts OptimizeSystemFacts::withTestingSettings(const platform::SettingsStore& settings) const {
    OptimizeSystemFacts facts = *this;
    const auto program = settings.stringValue(testingResolverControlProgramKey);
    // A missing, empty or relative value leaves the copy equal to these facts; the emptiness test
    // must come before front(), which has no defined result on an empty string.
    if (program && !program->empty() && program->front() == '/') {
        facts.resolverControlProgram = *program;
        facts.dnsCacheServiceRunning = true;
    }
    return facts;
}

}  // namespace sorvi::apppreviews
