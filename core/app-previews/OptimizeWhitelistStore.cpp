/*
 * Reads and writes the text list of optimization steps to skip. load() takes the first existing
 * file of three and hands its text to parse(), which splits it into catalogue steps and other
 * keys; save() writes what render() makes of such a state, to the first path only. Both directions
 * consult the catalogue, and a key it lacks survives a load and save in customKeys. Comment lines
 * are not part of the state, so a save drops those of the old file and writes the fixed header.
 */
#include "core/app-previews/OptimizeWhitelistStore.h"

#include <algorithm>
#include <cerrno>

#include "core/app-previews/OptimizePreviewCatalog.h"
#include "core/scan-model/AppLocalization.h"
#include "platform/AtomicFile.h"
#include "platform/Paths.h"
#include "platform/SafeFs.h"
#include "platform/TreeWalker.h"

namespace sorvi::apppreviews {

namespace {

constexpr std::size_t kWhitelistMaxBytes = 1u << 20;

// The byte length of a newline character at the start of `text`, else 0.
std::size_t whitelistNewlineAt(std::string_view text) {
    if (text.empty()) return 0;
    const auto c = static_cast<unsigned char>(text[0]);
    // CR followed by LF counts as one two-byte newline, so a CRLF file yields no extra empty line
    // per row.
    if (c == '\r') return text.size() > 1 && text[1] == '\n' ? 2 : 1;
    if (c == '\n' || c == '\v' || c == '\f') return 1;
    // The longer forms start with the lead bytes 0xC2 and 0xE2, which never occur inside another
    // character of valid UTF-8, so testing at every byte offset cannot match in the middle of a
    // character.
    if (text.size() >= 2 && c == 0xC2 && static_cast<unsigned char>(text[1]) == 0x85) return 2;
    if (text.size() >= 3 && c == 0xE2 && static_cast<unsigned char>(text[1]) == 0x80 &&
        (static_cast<unsigned char>(text[2]) == 0xA8 || static_cast<unsigned char>(text[2]) == 0xA9)) {
        return 3;
    }
    return 0;
}

std::string_view whitelistTrim(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    // A no-break space (U+00A0) at either end counts as white space too.
    while (text.size() >= 2 && text.substr(0, 2) == "\xC2\xA0") text.remove_prefix(2);
    while (text.size() >= 2 && text.substr(text.size() - 2) == "\xC2\xA0") text.remove_suffix(2);
    return text;
}

bool whitelistIsCatalogueStep(std::string_view key) { return OptimizePreviewCatalog::item(key) != nullptr; }

std::string whitelistPath(std::string_view configHome, std::string_view folder, std::string_view file) {
    return platform::appendComponent(platform::appendComponent(platform::standardizePath(configHome), folder), file);
}

}  // namespace

std::string OptimizeWhitelistOption::title() const {
    const auto* row = OptimizePreviewCatalog::item(id);
    return row ? scan::AppLocalization::currentText(row->zhName, row->enName) : id;
}

std::string OptimizeWhitelistOption::detail() const {
    if (const auto* row = OptimizePreviewCatalog::item(id)) {
        return scan::AppLocalization::currentText("优化执行时会跳过：" + row->zhDescription,
                                                  "Skipped during optimization: " + row->enDescription);
    }
    return scan::AppLocalization::currentText("跳过此优化步骤。", "Skip this optimization step.");
}

std::vector<OptimizeWhitelistOption> OptimizeWhitelistStore::options() {
    std::vector<OptimizeWhitelistOption> out;
    for (const auto& row : OptimizePreviewCatalog::items()) out.push_back({row.id});
    return out;
}

std::string OptimizeWhitelistStore::optimizeConfigPath(std::string_view configHome) {
    return whitelistPath(configHome, "sorvi", "whitelist_optimize");
}
std::string OptimizeWhitelistStore::optimizeLegacyConfigPath(std::string_view configHome) {
    return whitelistPath(configHome, "quarn", "whitelist_optimize");
}
std::string OptimizeWhitelistStore::optimizeLegacyChecksPath(std::string_view configHome) {
    return whitelistPath(configHome, "quarn", "whitelist_checks");
}

OptimizeWhitelistState OptimizeWhitelistStore::parse(std::string_view text) {
    OptimizeWhitelistState state;
    const auto take = [&](std::string_view line) {
        line = whitelistTrim(line);
        if (line.empty() || line.front() == '#') return;
        std::string key(line);
        if (whitelistIsCatalogueStep(key)) {
            state.selectedKeys.insert(std::move(key));
        } else if (std::find(state.customKeys.begin(), state.customKeys.end(), key) == state.customKeys.end()) {
            // The search above keeps the first occurrence only, so file order stays and a repeated
            // key is stored once; the set needs no such test.
            state.customKeys.push_back(std::move(key));
        }
    };
    std::size_t start = 0;
    std::size_t i = 0;
    // For "a\r\n#b\nc" the newline at byte 1 is 2 bytes long, so "a" is taken and start becomes 3;
    // "#b" is then cut at byte 5 and dropped as a comment.
    while (i < text.size()) {
        const std::size_t newline = whitelistNewlineAt(text.substr(i));
        if (newline == 0) {
            ++i;
            continue;
        }
        take(text.substr(start, i - start));
        i += newline;
        start = i;
    }
    // The text after the last newline is a line too: "c" in that example, or an empty line that
    // take() ignores when the text ends in a newline.
    take(text.substr(start));
    return state;
}

platform::Result<OptimizeWhitelistState> OptimizeWhitelistStore::load(std::string_view configHome) {
    for (const auto& path :
         {optimizeConfigPath(configHome), optimizeLegacyConfigPath(configHome), optimizeLegacyChecksPath(configHome)}) {
        // An existing list decides the result even when it holds no keys, so a list the user
        // emptied is not refilled from the older files.
        if (path.empty() || !platform::pathExistsFollowingLinks(path)) continue;
        // A list kept as a link (a dotfile manager's) is read through the link.
        auto text = platform::readFileLimited(path, kWhitelistMaxBytes, platform::FinalLink::Follow);
        // An unreadable file ends the load with its error; going on to an older list would present
        // other keys as the current ones.
        if (!text) return text.error();
        if (!platform::isValidUtf8(*text)) return platform::Error{EILSEQ, "read", path, "not UTF-8 text"};
        return parse(*text);
    }
    return OptimizeWhitelistState{};
}

std::string OptimizeWhitelistStore::render(const OptimizeWhitelistState& state) {
    std::vector<std::string> lines = {std::string(header), ""};
    for (const auto& row : OptimizePreviewCatalog::items()) {
        if (state.selectedKeys.count(row.id) != 0) lines.push_back(row.id);
    }
    std::vector<std::string> written;
    for (const auto& key : state.customKeys) {
        // A key already held by selectedKeys or already written is passed over, so a state built
        // by hand cannot repeat a custom line.
        if (state.selectedKeys.count(key) != 0 || std::find(written.begin(), written.end(), key) != written.end()) continue;
        written.push_back(key);
        lines.push_back(key);
    }
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) text += '\n';
        text += lines[i];
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '\t')) text.pop_back();
    // With no keys the lines are the header and an empty one; the loop strips that trailing
    // newline, so the text is the header plus exactly one newline.
    return text + '\n';
}

platform::Status OptimizeWhitelistStore::save(const OptimizeWhitelistState& state, std::string_view configHome) {
    const std::string path = optimizeConfigPath(configHome);
    if (path.empty()) return platform::Error{EINVAL, "save", std::string(configHome), "no usable configuration folder"};
    // A home or configuration folder reached through a link (a home under /var/home, a managed
    // dotfile folder) is fine: the link is followed once here and the folder made below it.
    const std::string folder = platform::SafeFs::resolvedPath(platform::parentPath(path));
    if (auto made = platform::ensurePrivateDirectory(folder); !made) return made.error();
    return platform::writeFileAtomically(platform::appendComponent(folder, platform::lastComponent(path)), render(state),
                                         0644);
}

}  // namespace sorvi::apppreviews
