/*
 * Turns stamp text into a checked, sorted list of paths and turns a list back into text. read
 * loads the file under a size cap and hands it to parse, which holds each line after the header to
 * isStampPath. Both parse and text sort the list and drop repeats, and contains depends on that
 * order for its binary search.
 */
#include "core/updates/InstallationStamp.h"

#include <algorithm>
#include <cerrno>

#include "platform/Paths.h"
#include "platform/TreeWalker.h"

namespace sorvi::updates {

namespace {

// A stamp holds a few dozen lines; anything near this is not one.
constexpr std::size_t kMaximumStampBytes = 1 << 20;

platform::Error stampError(std::string message, std::string path = {}) {
    platform::Error error = platform::Error::make("stamp", std::move(message), std::move(path));
    error.code = EINVAL;
    return error;
}

}  // namespace

bool InstallationStamp::isStampPath(std::string_view relative) {
    if (relative.empty() || relative.front() == '/' || !platform::isValidUtf8(relative)) return false;
    if (relative.find_first_of(std::string_view("\n\r\0", 3)) != std::string_view::npos) return false;
    std::size_t start = 0;
    // The bound is <= so that a trailing slash is caught: in "bin/" the slash is at 3, start
    // becomes 4, which equals the size, and the empty last component is refused.
    while (start <= relative.size()) {
        const std::size_t slash = std::min(relative.find('/', start), relative.size());
        const std::string_view component = relative.substr(start, slash - start);
        if (component.empty() || component == "." || component == "..") return false;
        start = slash + 1;
    }
    return true;
}

platform::Result<InstallationStamp> InstallationStamp::parse(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        // The last line may lack its newline and a final newline adds no empty line, but a blank
        // line among or after the paths is refused by isStampPath.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    if (lines.empty() || lines.front() != header) return stampError("not an installation stamp");
    InstallationStamp stamp;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        if (!isStampPath(lines[i])) return stampError("not a path of the installation", lines[i]);
        stamp.files.push_back(std::move(lines[i]));
    }
    std::sort(stamp.files.begin(), stamp.files.end());
    stamp.files.erase(std::unique(stamp.files.begin(), stamp.files.end()), stamp.files.end());
    if (!stamp.contains(relativePath)) return stampError("the stamp does not name itself");
    return stamp;
}

platform::Result<InstallationStamp> InstallationStamp::read(const std::string& prefix) {
    const std::string path = prefix + "/" + std::string(relativePath);
    auto text = platform::readRegularFileHead(path, kMaximumStampBytes);
    if (!text) return stampError("no installation stamp", path);
    // A text that fills the limit may have been cut off there, so it is refused instead of parsed
    // as a shorter list.
    if (text->size() >= kMaximumStampBytes) return stampError("the installation stamp is too large", path);
    return parse(*text);
}

std::string InstallationStamp::text(std::vector<std::string> files) {
    files.emplace_back(relativePath);
    std::sort(files.begin(), files.end());
    files.erase(std::unique(files.begin(), files.end()), files.end());
    std::string out(header);
    out.push_back('\n');
    for (const std::string& file : files) {
        out += file;
        out.push_back('\n');
    }
    return out;
}

bool InstallationStamp::contains(std::string_view relative) const {
    // Needs files in ascending order, so code that fills the list by hand must sort it first.
    return std::binary_search(files.begin(), files.end(), relative, std::less<>());
}

}  // namespace sorvi::updates
