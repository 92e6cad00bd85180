#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/cleanup/CleanupPlan.h"

namespace sorvi::engine {

// The identity of one engine job: a 128-bit UUID. Its text form is the canonical 36-character
// form in lower case; its JSON form (EngineJson.h) carries the same UUID in upper case.
class JobID {
public:
    using Bytes = std::array<std::uint8_t, 16>;

    explicit JobID(const Bytes& uuid) : m_bytes(uuid) {}
    // The UUID of a canonical 36-character text (letters of either case); nothing otherwise.
    [[nodiscard]] static std::optional<JobID> fromText(std::string_view text);
    // A new random (version 4) identifier.
    [[nodiscard]] static JobID random();

    [[nodiscard]] const Bytes& rawValue() const noexcept { return m_bytes; }
    [[nodiscard]] std::string description() const;       // lower case
    [[nodiscard]] std::string uppercaseText() const;

    friend bool operator==(const JobID&, const JobID&) = default;
    friend auto operator<=>(const JobID&, const JobID&) = default;

private:
    Bytes m_bytes;
};

// The caller's identifier of one request, kept exactly as given (empty and spaced texts too).
class RequestID {
public:
    explicit RequestID(std::string rawValue) : m_rawValue(std::move(rawValue)) {}
    [[nodiscard]] const std::string& rawValue() const noexcept { return m_rawValue; }
    [[nodiscard]] const std::string& description() const noexcept { return m_rawValue; }
    friend bool operator==(const RequestID&, const RequestID&) = default;

private:
    std::string m_rawValue;
};

// Which scanner a scan asks for: "automatic", "swift" (the in-process scanners) or
// "native_worker" (the scanning worker executable).
enum class ScannerBackend { Automatic, Swift, NativeWorker };

[[nodiscard]] std::string_view rawValue(ScannerBackend backend) noexcept;
// Exact, case-sensitive match of the whole text; nothing otherwise.
[[nodiscard]] std::optional<ScannerBackend> scannerBackendFromRawValue(std::string_view text) noexcept;
inline constexpr std::array<ScannerBackend, 3> allScannerBackends{ScannerBackend::Automatic, ScannerBackend::Swift,
                                                                  ScannerBackend::NativeWorker};

// What a scan job looks at. Four kinds carry a folder path; the others carry nothing.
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
    [[nodiscard]] bool hasPath() const noexcept { return m_case <= Case::ICloud; }
    // The folder path of the four path-bearing kinds; nothing for the others.
    [[nodiscard]] std::optional<std::string> path() const {
        return hasPath() ? std::optional<std::string>(m_path) : std::nullopt;
    }
    // The same kind with another path (path-bearing kinds only; others are returned unchanged).
    [[nodiscard]] ScanKind withPath(std::string path) const { return hasPath() ? ScanKind(m_case, std::move(path)) : *this; }

    friend bool operator==(const ScanKind&, const ScanKind&) = default;

private:
    ScanKind(Case kind, std::string path) : m_case(kind), m_path(std::move(path)) {}
    Case m_case;
    std::string m_path;
};

struct ScanRequest {
    ScanKind kind;
    ScannerBackend backend;
    friend bool operator==(const ScanRequest&, const ScanRequest&) = default;
};

struct CleanupPrepareRequest {
    std::vector<std::string> paths;
    std::string allowedRoot;
    cleanup::CleanupPlanScope scope;
    std::string caller;
    std::string sessionID;
    double expiresAfter;  // seconds
    friend bool operator==(const CleanupPrepareRequest&, const CleanupPrepareRequest&) = default;
};

struct CleanupApplyRequest {
    cleanup::CleanupPlanID planID;
    friend bool operator==(const CleanupApplyRequest&, const CleanupApplyRequest&) = default;
};

struct CleanupShowCommand {
    cleanup::CleanupPlanID planID;
    friend bool operator==(const CleanupShowCommand&, const CleanupShowCommand&) = default;
};
struct CapabilitiesCommand {
    friend bool operator==(const CapabilitiesCommand&, const CapabilitiesCommand&) = default;
};
struct VersionCommand {
    friend bool operator==(const VersionCommand&, const VersionCommand&) = default;
};

// What a caller asks the engine to do.
using SorviCommand = std::variant<ScanRequest, CleanupPrepareRequest, CleanupShowCommand, CleanupApplyRequest,
                                  CapabilitiesCommand, VersionCommand>;

// What the engine offers to a client.
class SorviCapabilities {
public:
    // `maxConcurrentJobs` below 1 is stored as 1.
    SorviCapabilities(std::vector<std::string> schemaVersions, std::vector<std::string> commands,
                      std::vector<ScannerBackend> scannerBackends, std::int64_t maxConcurrentJobs,
                      bool destructiveCommandsEnabled);
    // The values exactly as read from JSON (no clamp).
    [[nodiscard]] static SorviCapabilities fromStored(std::vector<std::string> schemaVersions,
                                                      std::vector<std::string> commands,
                                                      std::vector<ScannerBackend> scannerBackends,
                                                      std::int64_t maxConcurrentJobs, bool destructiveCommandsEnabled);

    [[nodiscard]] const std::vector<std::string>& schemaVersions() const noexcept { return m_schemaVersions; }
    [[nodiscard]] const std::vector<std::string>& commands() const noexcept { return m_commands; }
    [[nodiscard]] const std::vector<ScannerBackend>& scannerBackends() const noexcept { return m_scannerBackends; }
    [[nodiscard]] std::int64_t maxConcurrentJobs() const noexcept { return m_maxConcurrentJobs; }
    [[nodiscard]] bool destructiveCommandsEnabled() const noexcept { return m_destructiveCommandsEnabled; }

    friend bool operator==(const SorviCapabilities&, const SorviCapabilities&) = default;

private:
    SorviCapabilities() = default;
    std::vector<std::string> m_schemaVersions;
    std::vector<std::string> m_commands;
    std::vector<ScannerBackend> m_scannerBackends;
    std::int64_t m_maxConcurrentJobs = 1;
    bool m_destructiveCommandsEnabled = false;
};

// The version of the program that hosts the engine.
struct SorviVersionInfo {
    std::string version;
    std::optional<std::string> build;
    friend bool operator==(const SorviVersionInfo&, const SorviVersionInfo&) = default;
};

}  // namespace sorvi::engine
