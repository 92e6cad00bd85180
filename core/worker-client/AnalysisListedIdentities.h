#pragma once

#include "core/worker-client/AnalysisReport.h"

namespace sorvi::workerclient {

// `report` with the whole identity (scan::ObjectIdentity) of every listed entry, its entries and
// largest files, as the file system shows them now: called where a report is made from the
// analysis or its index, so that a removal of a listed entry compares what lies at its path then
// with what the list showed. What is read now is kept only when it is what the walk measured
// (scan::identitySinceWalk against the report's walkStartedAt): the device and inode the walk
// read (Entry::walkedAs), the same kind, the bytes the entry shows, and no change since the walk
// began. An entry that cannot be read, or whose object may have changed or been replaced since,
// keeps none (and is never removed: the person is told to analyse again); so does every entry of
// a report that does not know when its walk began or what its walk read.
[[nodiscard]] AnalysisReport withListedIdentities(AnalysisReport report);

}  // namespace sorvi::workerclient
