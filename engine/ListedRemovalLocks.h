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
// `check` is the host's Trash road's (RemovalPreCheck::forTrashRoad); its refusals() answer both
// roads at once, the permanent road being the same questions without the Trash's. An entry of a
// page whose method the person chooses keeps both answers (cleanup::RoadRefusals, or the
// rationales of both) and the page shows the one of the method chosen now, so the locks follow a
// change of method with no new scan and no file-system call; an entry of a page that only moves
// to the Trash keeps the Trash road's.
//
// The cases: category rows (both roads: developer data follows the method), iCloud Drive rows,
// duplicate copies, installers, and the items of an uninstall row (its application file and
// leftovers; never a system application, nor a Flatpak application, which Flatpak's own uninstall
// removes) against the Trash road. The Smart Clean preview asks the same refusals() itself, with
// the roots of its catalogue's locations, as it lists them. Project folders against the Trash
// road (Project Cleanup only moves to the Trash); coding agents' data keep both roads' answers
// (a suggested entry follows the method, every other goes to the Trash).
[[nodiscard]] AppScanResult withListedRemovalLocks(AppScanResult report, const cleanup::RemovalPreCheck& check);

}  // namespace sorvi::engine
