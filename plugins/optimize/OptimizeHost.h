#pragma once

#include <string>
#include <vector>

#include "core/app-previews/OptimizePreviewReport.h"
#include "core/app-previews/OptimizeWhitelistStore.h"
#include "core/scan-model/AppLocalization.h"
#include "plugin-kit/PluginResult.h"

namespace sorvi::optimize {

using apppreviews::OptimizePreviewEntry;
using apppreviews::OptimizePreviewReport;
using apppreviews::OptimizeWhitelistState;
using scan::LocalizedText;

// One maintenance step of the catalogue, in both languages.
struct OptimizeStep {
    std::string id;
    LocalizedText name;
    LocalizedText description;

    friend bool operator==(const OptimizeStep&, const OptimizeStep&) = default;
};

// What the Optimize plugin asks the host for besides its context's services: the catalogue,
// the preview (which reads and measures, and runs nothing) and the safeguard list's file. The
// plugin links no code that reads or writes files or starts programs; the feature's host part
// implements this over the core library. The steps themselves run through the context's system
// service. Every call may come from any thread.
class OptimizeHost {
public:
    virtual ~OptimizeHost() = default;

    // The catalogue's steps, in catalogue order.
    [[nodiscard]] virtual std::vector<OptimizeStep> steps() const = 0;
    // The preview of every step, texts in the interface language. Blocks while the thumbnail
    // cache is measured: call it from a task body.
    [[nodiscard]] virtual pluginkit::PluginResult<OptimizePreviewReport> snapshot() const = 0;
    // The safeguard list's path, as messages name it.
    [[nodiscard]] virtual std::string safeguardListPath() const = 0;
    // The list as saved (an empty state when there is none); fails with the reason when the
    // list exists but cannot be read.
    [[nodiscard]] virtual pluginkit::PluginResult<OptimizeWhitelistState> loadSafeguards() const = 0;
    // Replaces the list atomically; on failure the file keeps its previous content.
    [[nodiscard]] virtual pluginkit::PluginStatus saveSafeguards(const OptimizeWhitelistState& state) const = 0;
    // Removes our own list (never the earlier tool's); a missing list is no failure, any other
    // failure comes back with its cause (the list stays then).
    [[nodiscard]] virtual pluginkit::PluginStatus deleteSafeguards() const = 0;
};

}  // namespace sorvi::optimize
