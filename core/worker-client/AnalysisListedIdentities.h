#pragma once

#include "core/worker-client/AnalysisReport.h"

namespace sorvi::workerclient {

// `report` with the whole identity (scan::ObjectIdentity) of every listed entry, its entries and
// largest files, as the file system shows them now: called where a report is made from the
// analysis or its index, so that a removal of a listed entry compares what lies at its path then
// with what the list showed. An entry that cannot be read keeps none (and is never removed).
[[nodiscard]] AnalysisReport withListedIdentities(AnalysisReport report);

}  // namespace sorvi::workerclient
