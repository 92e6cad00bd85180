#pragma once

#include "core/cleanup/RemovalPreCheck.h"
#include "engine/EngineResult.h"

namespace sorvi::engine {

// What a page may offer of an application scan's report. Each entry the page lists for removal
// whose removal road will refuse it for a reason known now (cleanup::RemovalPreCheck: outside the
// road's roots or protected, or no write and search permission on its folder, and for a folder on
// itself) is marked with that refusal; the page shows it locked with the reason and never offers
// or selects it. Every report an application scan publishes passes here (AppScanRun::publish) on
// the scan's own thread, so no page asks it on the window's thread and no scan added later is
// left out: a new report type does not build until it has a case below.
//
// The cases: category and iCloud Drive rows, duplicate copies, installers, and the items of an uninstall row (its
// application file and leftovers; never a system application, nor a Flatpak application, which
// Flatpak's own uninstall removes) are checked against the host's Trash road. The Smart Clean
// preview asks the check itself, with the roots of its catalogue's locations, as it lists them.
// Project folders are checked against the Trash road (Project Cleanup moves to the Trash only);
// coding agents' data keep both roads' answers, since a suggested entry follows the method.
[[nodiscard]] AppScanResult withListedRemovalLocks(AppScanResult report, const cleanup::RemovalPreCheck& check);

}  // namespace sorvi::engine
