#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Result.h"

namespace sorvi::apppreviews {

// One step the user may put on the safeguard list.
struct OptimizeWhitelistOption {
    std::string id;

    // The catalogue name in the interface language; the id itself for other keys.
    [[nodiscard]] std::string title() const;
    // "Skipped during optimization: " + the description, or "Skip this optimization step."
    // for other keys, in the interface language.
    [[nodiscard]] std::string detail() const;

    friend bool operator==(const OptimizeWhitelistOption& a, const OptimizeWhitelistOption& b) { return a.id == b.id; }
};

struct OptimizeWhitelistState {
    std::set<std::string> selectedKeys;   // catalogue step ids that are skipped
    std::vector<std::string> customKeys;  // every other key of the file, in file order, once each

    friend bool operator==(const OptimizeWhitelistState&, const OptimizeWhitelistState&) = default;
};

// The safeguard list: a UTF-8 text file, one key per line ("#" starts a comment), kept in our
// configuration folder. While it has none of its own, the lists of the earlier tool (Quarn)
// are read. Keys it does not know are kept. Stateless; a save replaces the file atomically.
class OptimizeWhitelistStore {
public:
    OptimizeWhitelistStore() = delete;

    static constexpr std::string_view header = "# Sorvi Optimization Whitelist - These optimization steps will be skipped";

    // One option per catalogue step, in catalogue order.
    [[nodiscard]] static std::vector<OptimizeWhitelistOption> options();

    // configHome ($XDG_CONFIG_HOME, by default ~/.config) + "/sorvi/whitelist_optimize",
    // "/quarn/whitelist_optimize" and "/quarn/whitelist_checks".
    [[nodiscard]] static std::string optimizeConfigPath(std::string_view configHome);
    [[nodiscard]] static std::string optimizeLegacyConfigPath(std::string_view configHome);
    [[nodiscard]] static std::string optimizeLegacyChecksPath(std::string_view configHome);

    // The first of the three lists that exists; an empty state when none does. Fails when
    // that file cannot be read or is not UTF-8.
    [[nodiscard]] static platform::Result<OptimizeWhitelistState> load(std::string_view configHome);
    // The text a save writes for the state.
    [[nodiscard]] static std::string render(const OptimizeWhitelistState& state);
    // Writes render(state) to our own list (creating its folder); the old file stays as it was
    // when this fails. The earlier tool's files are never touched.
    [[nodiscard]] static platform::Status save(const OptimizeWhitelistState& state, std::string_view configHome);
    // The keys of a list's text: lines split at every newline character (LF, CR, CRLF, VT, FF,
    // NEL, LS, PS), trimmed, without empty and "#" lines.
    [[nodiscard]] static OptimizeWhitelistState parse(std::string_view text);
};

}  // namespace sorvi::apppreviews
