/*
 * Defines the value types that describe an engine scan: what is asked for, what comes back, and
 * how it ends. A ScanKind names the request, and the answers are modelled as EngineEvent values,
 * each pairing a sequence number with one alternative of EngineEventKind. Results travel inside
 * the Items event as an EngineResult, itself a variant, so a consumer unpacks two levels to reach
 * a report. Warnings, authorization needs, completion and errors each have their own payload type,
 * wrapped by the event of the matching name.
 */
#pragma once

// The engine types the plugin contract uses, in the shapes the engine library gives them.
// Until that library is part of the build they are declared here; every other file of the
// plugin kit names them only through this header, so switching to the engine's own types is
// a change of this one file.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/scan-model/ScanProgress.h"
#include "core/worker-client/AnalysisReport.h"
#include "core/worker-client/SystemReport.h"

namespace sorvi::pluginkit::engine_contract {

enum class ScannerBackend { Automatic, Swift, NativeWorker };

// A case together with the path it applies to. The constructor is private, so the named functions
// are the only way to build one from parts: the four that take a path store it, and the other six
// leave it empty.
class ScanKind {
public:
    enum class Case { Analysis, DuplicateFiles, ProjectArtifacts, ICloud, SystemStatus, SmartClean, CategoryClean,
                      Installers, Uninstall, CodingAgents };

    [[nodiscard]] static ScanKind analysis(std::string path) { return {Case::Analysis, std::move(path)}; }
    [[nodiscard]] static ScanKind duplicateFiles(std::string path) { return {Case::DuplicateFiles, std::move(path)}; }
    [[nodiscard]] static ScanKind projectArtifacts(std::string path) { return {Case::ProjectArtifacts, std::move(path)}; }
    [[nodiscard]] static ScanKind iCloud(std::string path) { return {Case::ICloud, std::move(path)}; }
    [[nodiscard]] static ScanKind systemStatus() { return {Case::SystemStatus, {}}; }
    [[nodiscard]] static ScanKind smartClean() { return {Case::SmartClean, {}}; }
    [[nodiscard]] static ScanKind categoryClean() { return {Case::CategoryClean, {}}; }
    [[nodiscard]] static ScanKind installers() { return {Case::Installers, {}}; }
    [[nodiscard]] static ScanKind uninstall() { return {Case::Uninstall, {}}; }
    [[nodiscard]] static ScanKind codingAgents() { return {Case::CodingAgents, {}}; }

    [[nodiscard]] Case kind() const noexcept { return m_case; }
    // Compares the path as well as the case, so analysis("/a") differs from both analysis("/b")
    // and duplicateFiles("/a").
    friend bool operator==(const ScanKind&, const ScanKind&) = default;

private:
    ScanKind(Case kind, std::string path) : m_case(kind), m_path(std::move(path)) {}
    Case m_case;
    std::string m_path;
};

enum class SorviErrorCode {
    InvalidRequest, UnsupportedSchema, AuthorizationRequired, FileSystem, IncompleteScan, PlanExpired,
    IdentityConflict, PartialExecution, Unsupported, Busy, Cancelled, Timeout, WorkerCrashed, ProtocolViolation,
    InternalError,
};

// Has no default constructor, so the code, message, retry flag and item must all be given, with
// std::nullopt for an error that concerns no single item.
class SorviError {
public:
    SorviError(SorviErrorCode code, std::string message, bool retryable, std::optional<std::string> itemID)
        : m_code(code), m_message(std::move(message)), m_retryable(retryable), m_itemID(std::move(itemID)) {}
    [[nodiscard]] SorviErrorCode code() const noexcept { return m_code; }
    [[nodiscard]] const std::string& message() const noexcept { return m_message; }
    // Covers the retry flag and item ID too, although they have no accessors: two errors with the
    // same code and message are unequal if only one is retryable.
    friend bool operator==(const SorviError&, const SorviError&) = default;

private:
    SorviErrorCode m_code;
    std::string m_message;
    bool m_retryable;
    std::optional<std::string> m_itemID;
};

struct EngineWarning {
    std::string code;
    std::string message;
    friend bool operator==(const EngineWarning&, const EngineWarning&) = default;
};

struct AuthorizationRequirement {
    std::string code;
    std::string message;
    // An absent suggestion and an empty string compare as different, so use std::nullopt when
    // there is none.
    std::optional<std::string> recoverySuggestion;
    friend bool operator==(const AuthorizationRequirement&, const AuthorizationRequirement&) = default;
};

struct EngineCompletion {
    // Tells a partial completion from a full one within the same Completed event, so receiving
    // that event alone does not mean the scan covered everything.
    bool isPartial = false;
    friend bool operator==(const EngineCompletion&, const EngineCompletion&) = default;
};

// An application scan report; the plugin kit only carries it.
struct AppScanResult {
    std::string report;
    friend bool operator==(const AppScanResult&, const AppScanResult&) = default;
};

struct AnalysisResult {
    workerclient::AnalysisReport report;
    // Returns a copy, so the caller can change the report without affecting this result.
    [[nodiscard]] workerclient::AnalysisReport makeAnalysisReport() const { return report; }
};

struct AppStatusResult {
    workerclient::SystemReport report;
    std::vector<workerclient::SystemReport::ProcessInfo> processes;
};

// A result kind the plugin kit does not look into (capabilities, plans, receipts, …).
struct OtherEngineResult {};

using EngineResult = std::variant<OtherEngineResult, AnalysisResult, AppScanResult, AppStatusResult>;

namespace event {
// As the first alternative of EngineEventKind, this is what a default-constructed event holds,
// with the backend zero-initialized to Automatic.
struct Started { ScannerBackend backend; };
struct Progress { scan::ScanProgress progress; };
// Neither the analysis nor the status result defines equality, so EngineResult, and with it a
// whole event, cannot be compared with ==.
struct Items { EngineResult result; };
struct Warning { EngineWarning warning; };
struct AuthorizationRequired { AuthorizationRequirement requirement; };
struct PlanPrepared {};
struct ItemApplied {};
struct Completed { EngineCompletion completion; };
struct Failed { SorviError error; };
struct Accepted {};
// Separate from a Failed event whose error has the code Cancelled; the types allow both forms, so
// code that looks for cancellation has to consider each.
struct Cancelled {};
}  // namespace event

using EngineEventKind = std::variant<event::Started, event::Progress, event::Items, event::Warning,
                                     event::AuthorizationRequired, event::PlanPrepared, event::ItemApplied,
                                     event::Completed, event::Failed, event::Accepted, event::Cancelled>;

struct EngineEvent {
    std::uint64_t sequence = 0;
    // Code that visits this variant must handle every alternative, so adding one to the list makes
    // std::visit calls without a matching or generic overload fail to compile.
    EngineEventKind kind;
};

}  // namespace sorvi::pluginkit::engine_contract
