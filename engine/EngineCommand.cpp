/*
 * Converts the engine's command values to and from text and builds its capability records. Job
 * identifiers are parsed from and printed as 36-character UUID text, where both directions must
 * agree on the dash positions. Scanner backends map to their texts by position in one shared
 * table, and capabilities are built either with a clamped job limit or exactly as stored.
 */
#include "engine/EngineCommand.h"

#include <cctype>

#include "platform/Random.h"

namespace sorvi::engine {

namespace {

int commandHexValue(char c) noexcept {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The digit table passed in decides the letter case. Dashes go before bytes 4, 6, 8 and 10, which
// are text positions 8, 13, 18 and 23, the ones fromText checks.
std::string uuidText(const JobID::Bytes& bytes, const char* digits) {
    std::string text;
    text.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
        text.push_back(digits[bytes[i] >> 4]);
        text.push_back(digits[bytes[i] & 0x0f]);
    }
    return text;
}

// Indexed by the numeric value of ScannerBackend in both directions, so the order must match the
// enum's declaration.
constexpr std::array<std::string_view, 3> kBackendTexts{"automatic", "swift", "native_worker"};

}  // namespace

std::optional<JobID> JobID::fromText(std::string_view text) {
    if (text.size() != 36) return std::nullopt;
    Bytes bytes{};
    std::size_t out = 0;
    for (std::size_t i = 0; i < 36;) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != '-') return std::nullopt;
            ++i;
            continue;
        }
        const int high = commandHexValue(text[i]);
        // Reading i + 1 stays in range: each group has an even number of digits, so the last pair
        // starts at 34. A dash inside a pair gives -1 and is refused below.
        const int low = commandHexValue(text[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        // "a7" gives 10 * 16 + 7 = 167. The 32 digits fill exactly the 16 bytes.
        bytes[out++] = static_cast<std::uint8_t>(high * 16 + low);
        i += 2;
    }
    return JobID(bytes);
}

JobID JobID::random() {
    // platform::makeUuid gives a version 4 UUID in canonical form.
    return *fromText(platform::makeUuid());
}

std::string JobID::description() const { return uuidText(m_bytes, "0123456789abcdef"); }
std::string JobID::uppercaseText() const { return uuidText(m_bytes, "0123456789ABCDEF"); }

std::string_view rawValue(ScannerBackend backend) noexcept { return kBackendTexts[static_cast<std::size_t>(backend)]; }

std::optional<ScannerBackend> scannerBackendFromRawValue(std::string_view text) noexcept {
    for (std::size_t i = 0; i < kBackendTexts.size(); ++i) {
        if (kBackendTexts[i] == text) return static_cast<ScannerBackend>(i);
    }
    return std::nullopt;
}

SorviCapabilities::SorviCapabilities(std::vector<std::string> schemaVersions, std::vector<std::string> commands,
                                     std::vector<ScannerBackend> scannerBackends, std::int64_t maxConcurrentJobs,
                                     bool destructiveCommandsEnabled)
    : m_schemaVersions(std::move(schemaVersions)),
      m_commands(std::move(commands)),
      m_scannerBackends(std::move(scannerBackends)),
      m_maxConcurrentJobs(maxConcurrentJobs > 1 ? maxConcurrentJobs : 1),
      m_destructiveCommandsEnabled(destructiveCommandsEnabled) {}

SorviCapabilities SorviCapabilities::fromStored(std::vector<std::string> schemaVersions,
                                                std::vector<std::string> commands,
                                                std::vector<ScannerBackend> scannerBackends,
                                                std::int64_t maxConcurrentJobs, bool destructiveCommandsEnabled) {
    // Starts from the private default constructor to bypass the public one's clamp, so a stored
    // limit of 0 stays 0.
    SorviCapabilities value;
    value.m_schemaVersions = std::move(schemaVersions);
    value.m_commands = std::move(commands);
    value.m_scannerBackends = std::move(scannerBackends);
    value.m_maxConcurrentJobs = maxConcurrentJobs;
    value.m_destructiveCommandsEnabled = destructiveCommandsEnabled;
    return value;
}

}  // namespace sorvi::engine
