#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/previews/ProjectCleanupReport.h"
#include "core/scan-model/DeletionDisposition.h"
#include "core/worker-client/WorkerPayloads.h"
#include "platform/Result.h"

namespace sorvi::scan {
class ScanCancellationToken;
}

namespace sorvi::platform {
class HomeLayout;
}

namespace sorvi::previews {

// The size of one folder as the purge preview measures it: allocated bytes of the regular files
// below it (each object once), the files and folders counted, one scan item per counted file,
// plus the incomplete-scan marker when the examination stopped short.
struct PurgeDirectorySummary {
    std::int64_t bytes = 0;
    std::int64_t files = 0;
    std::int64_t directories = 0;
    std::vector<scan::ScanItem> items;
};

// What a run of the worker's "purge" operation gave: nothing, the payload as text (to be
// decoded), or the payload decoded already (the real worker's run decodes it as it reads the
// worker's line, once). Converts from the text form, so a run may give either.
class PurgeWorkerPayload {
public:
    PurgeWorkerPayload() = default;
    PurgeWorkerPayload(std::nullopt_t) {}  // NOLINT: nothing, like an empty optional
    PurgeWorkerPayload(std::optional<std::string> text);  // NOLINT: the text form converts
    explicit PurgeWorkerPayload(platform::Result<workerclient::NativePurgeReport> decoded);

    [[nodiscard]] bool has_value() const noexcept { return m_text.has_value() || m_decoded.has_value(); }
    explicit operator bool() const noexcept { return has_value(); }

    // The payload decoded (from the text, when that is what the run gave); an error when it
    // is not a purge payload or there is none.
    // Hands the decoded payload over.
    [[nodiscard]] platform::Result<workerclient::NativePurgeReport> decode() &&;

private:
    std::optional<std::string> m_text;
    std::optional<platform::Result<workerclient::NativePurgeReport>> m_decoded;
};

// Runs the scanning worker's one-shot "purge" operation and gives its purge payload, or
// nothing when the worker is missing, fails, is cancelled or sends no payload. Arguments: root
// path, maximum depth, whether this is the fast run, the token and the progress callback.
using PurgeWorkerRun = std::function<PurgeWorkerPayload(
    const std::string& rootPath, int maxDepth, bool fast, const scan::ScanCancellationToken* cancellation,
    const std::function<void(std::int64_t)>& onProgress)>;

// The folders of a home that are never a project nor a project's artifact: the home itself, its
// base folders (configuration, data, cache and state) and its user folders (Desktop, Documents,
// Templates, Public, ...), where the home's layout places them. A candidate that is one of them, or whose project (its
// parent folder) is one of them, is never offered: the home's ".cache" is no "Tool cache" of a
// project called home. Compared by standardised path and by identity (device and inode, links
// followed, read once when made), so a spelling through a link changes nothing. Immutable.
class ProjectHomeFolders {
public:
    // None: every folder may be a project.
    ProjectHomeFolders() = default;
    explicit ProjectHomeFolders(const platform::HomeLayout& layout);
    // The layout of this machine's $HOME, with the process's XDG folders and user-dirs file;
    // none without a usable $HOME.
    [[nodiscard]] static ProjectHomeFolders ofThisMachine();

    // The folders, standardised, in the layout's order.
    [[nodiscard]] const std::vector<std::string>& paths() const noexcept { return m_paths; }
    // `path` is one of the folders.
    [[nodiscard]] bool contains(std::string_view path) const;
    // `candidate` is one of the folders, or its parent folder is.
    [[nodiscard]] bool refuses(std::string_view candidate) const;

private:
    std::vector<std::string> m_paths;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> m_identities;
};

// Finds the regenerable folders of developer projects (dependencies, build output, tool caches)
// below a chosen folder. Every candidate, from the worker or from the in-process walk, must be
// a real folder (never a link, never a file) recognised by a developer rule by its own path,
// pass that rule's marker test, lie strictly inside the root, and be refused by none of the
// home's folders (ProjectHomeFolders). Stateless; runs on the
// caller's thread; never fails.
class LocalPurgePreview {
public:
    using ProgressCallback = std::function<void(std::int64_t)>;

    static constexpr std::int64_t maximumCountedObjects = 50'000;

    LocalPurgePreview() = delete;

    // Nothing is ever kept between calls.
    [[nodiscard]] static std::optional<PurgePreviewReport> cachedSnapshot(const std::string& rootPath, int maxDepth);

    // The worker's fast run, converted without object evidence and gated; nothing when the
    // worker gave nothing usable (or no worker is given).
    [[nodiscard]] static std::optional<PurgePreviewReport> fastSnapshot(
        const std::string& rootPath, int maxDepth, const scan::ScanCancellationToken* cancellation,
        const ProgressCallback& onProgress, const PurgeWorkerRun& worker,
        const ProjectHomeFolders& homeFolders = ProjectHomeFolders::ofThisMachine());

    // The worker's full run when `worker` is given and answers; otherwise the in-process walk.
    // A token already cancelled before the walk, a missing root or a root that cannot be opened
    // give an empty report whose discovery is incomplete.
    [[nodiscard]] static PurgePreviewReport snapshot(
        const std::string& rootPath, int maxDepth, const scan::ScanCancellationToken* cancellation,
        const ProgressCallback& onProgress, const PurgeWorkerRun& worker,
        const ProjectHomeFolders& homeFolders = ProjectHomeFolders::ofThisMachine());

    // The in-process walk alone.
    [[nodiscard]] static PurgePreviewReport walkInProcess(
        const std::string& rootPath, int maxDepth, const scan::ScanCancellationToken* cancellation,
        const ProjectHomeFolders& homeFolders = ProjectHomeFolders::ofThisMachine());

    // Keeps the entries that pass the candidate rules above, in report order. `homeFolders`
    // defaults, here and above, to this machine's.
    [[nodiscard]] static PurgePreviewReport applyingRuleGates(
        const PurgePreviewReport& report, const ProjectHomeFolders& homeFolders = ProjectHomeFolders::ofThisMachine());
    // The same, moving the kept entries out of `report` instead of copying them (a worker's
    // report of a large tree carries hundreds of thousands of accounting items).
    [[nodiscard]] static PurgePreviewReport applyingRuleGates(
        PurgePreviewReport&& report, const ProjectHomeFolders& homeFolders = ProjectHomeFolders::ofThisMachine());

    // Sizes a folder (hidden entries included, package contents and links not entered, one
    // device), stopping after 50,000 counted files and folders. Items carry the Project Cleanup
    // source and the given risk.
    [[nodiscard]] static PurgeDirectorySummary directorySummary(const std::string& path, scan::DeletionRisk risk);
};

}  // namespace sorvi::previews
