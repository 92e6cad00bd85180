/*
 * Folds the events of an engine scan job into plain records and turns engine failures into Chinese
 * and English user texts. Both reduce methods visit the event's variant and touch only the fields
 * that kind concerns, so a record builds up as events are fed in order, and an ending closes the
 * last progress seen. The message overloads choose fixed texts for known codes and otherwise put a
 * shared prefix before the engine's own words. The last two functions give the main-thread test
 * and the error that goes with it.
 */
#include "plugin-kit/EngineScanOutcome.h"

#include <type_traits>

#include "core/scan-model/SystemMessageText.h"
#include "plugin-kit/Background.h"

namespace sorvi::pluginkit {

namespace {

namespace ev = engine::event;

// Carries the four counts over and sets exactly one of the two closing flags: complete = true
// passes (true, false), complete = false passes (false, true). The final counts are therefore
// those of the last Progress event, or the defaults if none came.
scan::ScanProgress closedProgress(const scan::ScanProgress& p, bool complete) {
    // The constructor raises negative counts to 0.
    return scan::ScanProgress(p.scannedItems(), p.discoveredItems(), p.scannedBytes(), p.discoveredBytes(), complete,
                              !complete);
}

// Both prefixes carry their own separator, because the detail is appended to them directly.
const std::string kScanNotFinishedZh = "扫描没有完成：";
const std::string kScanNotFinishedEn = "The scan didn't finish: ";

}  // namespace

// The chain has no final else, so an event kind without a branch, such as Started, changes
// nothing.
void EngineScanOutcome::reduce(const EngineEvent& event) {
    std::visit(
        [this](const auto& kind) {
            using K = std::decay_t<decltype(kind)>;
            // K is the bare event type. Without decay_t it would be a const reference and none of
            // these comparisons would match.
            if constexpr (std::is_same_v<K, ev::Progress>) {
                progress = kind.progress;
            } else if constexpr (std::is_same_v<K, ev::Items>) {
                // Only app scan and app status payloads are kept here; an AnalysisResult is
                // ignored. A later payload of the same type replaces the earlier one, with no
                // merging.
                if (const auto* app = std::get_if<AppScanResult>(&kind.result)) {
                    result = *app;
                } else if (const auto* status = std::get_if<engine::AppStatusResult>(&kind.result)) {
                    // Report and processes come from one status result and are replaced together,
                    // so they stay a matching pair.
                    statusReport = status->report;
                    processes = status->processes;
                }
            } else if constexpr (std::is_same_v<K, ev::Warning>) {
                warnings.push_back(kind.warning.message);
            } else if constexpr (std::is_same_v<K, ev::AuthorizationRequired>) {
                // Shares errorMessage with Failed. AnalysisScanProjection is the record that keeps
                // the two endings apart.
                errorMessage = kind.requirement.message;
            } else if constexpr (std::is_same_v<K, ev::Completed>) {
                // A partial completion still closes progress as complete; only this flag tells it
                // from a full one.
                partial = kind.completion.isPartial;
                progress = closedProgress(progress, true);
            } else if constexpr (std::is_same_v<K, ev::Failed>) {
                errorMessage = kind.error.message();
            } else if constexpr (std::is_same_v<K, ev::Cancelled>) {
                // Results and warnings gathered before the cancellation stay in the record.
                cancelled = true;
                progress = closedProgress(progress, false);
            }
        },
        event.kind);
}

void AnalysisScanProjection::reduce(const EngineEvent& event) {
    std::visit(
        [this](const auto& kind) {
            using K = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<K, ev::Started>) {
                backend = kind.backend;
            } else if constexpr (std::is_same_v<K, ev::Progress>) {
                progress = kind.progress;
            } else if constexpr (std::is_same_v<K, ev::Items>) {
                // The report is built once from the payload, and other payload types leave an
                // earlier report in place.
                if (const auto* analysis = std::get_if<engine::AnalysisResult>(&kind.result))
                    report = analysis->makeAnalysisReport();
            } else if constexpr (std::is_same_v<K, ev::Warning>) {
                warningMessages.push_back(kind.warning.message);
            } else if constexpr (std::is_same_v<K, ev::AuthorizationRequired>) {
                // Progress stays as last reported here and for Failed; only Completed and
                // Cancelled close it. The message is the engine's text, not one of the
                // EngineProblem texts.
                terminal = Terminal{Terminal::Case::AuthorizationRequired, false, kind.requirement.message};
            } else if constexpr (std::is_same_v<K, ev::Completed>) {
                progress = closedProgress(progress, true);
                terminal = Terminal{Terminal::Case::Completed, kind.completion.isPartial, {}};
            } else if constexpr (std::is_same_v<K, ev::Failed>) {
                terminal = Terminal{Terminal::Case::Failed, false, kind.error.message()};
            } else if constexpr (std::is_same_v<K, ev::Cancelled>) {
                progress = closedProgress(progress, false);
                terminal = Terminal{Terminal::Case::Cancelled, false, {}};
            }
        },
        event.kind);
}

bool reportsProgressInStatusLine(const ScanKind& kind) noexcept {
    using C = ScanKind::Case;
    // A kind must be listed in one of the two groups to be decided on purpose; one left out would
    // reach the final return and count as false.
    switch (kind.kind()) {
        case C::ProjectArtifacts:
        case C::ICloud:
        case C::Installers:
        case C::Uninstall:
        case C::CodingAgents:
            return true;
        case C::Analysis:
        case C::DuplicateFiles:
        case C::SystemStatus:
        case C::SmartClean:
        case C::CategoryClean:
            return false;
    }
    return false;
}

LocalizedText EngineProblem::message(const PluginError& error) {
    // Only the Chinese text passes the description through SystemMessageText; the English text
    // takes it unchanged.
    return {kScanNotFinishedZh + scan::SystemMessageText::in(error.description(), scan::AppResolvedLanguage::Chinese),
            kScanNotFinishedEn + error.description()};
}

LocalizedText EngineProblem::message(const SorviError& error) {
    const std::string& m = error.message();
    // The engine's message is shown only for FileSystem and in the default branch. The other codes
    // replace it with a fixed text, so its detail doesn't reach the user through this function.
    switch (error.code()) {
        case SorviErrorCode::AuthorizationRequired:
            return {"Sorvi 没有权限读取这个位置。请检查它的文件权限，或者换一个位置。",
                    "Sorvi isn't allowed to read this location. Check its file permissions, or choose another one."};
        case SorviErrorCode::FileSystem:
            return {"读取文件时出错：" + scan::SystemMessageText::in(m, scan::AppResolvedLanguage::Chinese),
                    "Couldn't read the files: " + m};
        case SorviErrorCode::Busy:
            return {"另一个扫描还在进行，请稍后再试。", "Another scan is still running. Try again in a moment."};
        case SorviErrorCode::Timeout:
            return {"扫描超时了，请再试一次。", "The scan took too long. Try again."};
        case SorviErrorCode::WorkerCrashed:
        case SorviErrorCode::ProtocolViolation:
            return {"扫描组件意外停止了，请再试一次。", "The scanner stopped unexpectedly. Try again."};
        case SorviErrorCode::InternalError:
            return {"扫描没有完成，请再试一次。", "The scan didn't finish. Try again."};
        default:
            return {kScanNotFinishedZh + scan::SystemMessageText::in(m, scan::AppResolvedLanguage::Chinese),
                    kScanNotFinishedEn + m};
    }
}

LocalizedText EngineProblem::message(const AuthorizationRequirement& requirement) {
    // Codes are matched as exact strings. A code spelled differently falls through to the last
    // line, which shows the requirement's own message in both languages.
    if (requirement.code == "analysis_path_required")
        return {"先选择要分析的文件夹。", "Choose a folder to analyze first."};
    if (requirement.code == "folder_access_required")
        return {"Sorvi 读不了所选的文件夹。请检查它的文件权限，或者换一个文件夹。",
                "Sorvi can't read the selected folder. Check its file permissions, or choose another folder."};
    return {kScanNotFinishedZh + requirement.message, kScanNotFinishedEn + requirement.message};
}

PluginError PluginScanning::mainThreadRefusal() {
    // The domain lets a caller tell this refusal from a failure of the scan itself.
    return PluginError::failed("A scan's events are read inside a task, never on the main thread.", refusalDomain);
}

bool PluginScanning::isOnMainThread() {
    return background_detail::onMainThread();
}

}  // namespace sorvi::pluginkit
