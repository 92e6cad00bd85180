/*
 * Builds and takes apart path text by bytes alone, without resolving ".." or links. Splitting into
 * components is the base for counting, equality and prefix tests, so those ignore repeated and
 * trailing separators; the parent and extension lookups scan the bytes directly instead. Apart
 * from the joined string, text results are views into the argument, so the caller's buffer must
 * outlive them.
 */
#include "worker/src/lib/PathText.h"

#include "worker/src/lib/JsonText.h"

namespace sorvi::worker {

std::string joinPath(std::string_view directory, std::string_view name) {
    std::string out;
    out.reserve(directory.size() + name.size() + 1);
    out += directory;
    // The empty test guards back(); it also means an empty directory yields "/name".
    if (out.empty() || out.back() != '/') out += '/';
    out += name;
    return out;
}

std::vector<std::string_view> pathComponents(std::string_view path) {
    std::vector<std::string_view> parts;
    std::size_t i = 0;
    if (!path.empty() && path[0] == '/') {
        parts.push_back(path.substr(0, 1));
        i = 1;
    }
    bool first = parts.empty();
    // After a trailing slash i equals the size, which substr still accepts; that last part is
    // empty and dropped.
    while (i <= path.size()) {
        const std::size_t slash = path.find('/', i);
        const std::size_t end = slash == std::string_view::npos ? path.size() : slash;
        const std::string_view part = path.substr(i, end - i);
        if (!part.empty() && !(part == "." && !first)) parts.push_back(part);
        first = false;
        if (slash == std::string_view::npos) break;
        i = slash + 1;
    }
    return parts;
}

std::size_t componentCount(std::string_view path) {
    return pathComponents(path).size();
}

bool pathEquals(std::string_view a, std::string_view b) {
    return pathComponents(a) == pathComponents(b);
}

bool pathStartsWith(std::string_view path, std::string_view prefix) {
    const auto p = pathComponents(path);
    const auto q = pathComponents(prefix);
    // Keeps p[i] in range below; an empty prefix has no components and matches every path.
    if (q.size() > p.size()) return false;
    for (std::size_t i = 0; i < q.size(); ++i) {
        if (p[i] != q[i]) return false;
    }
    return true;
}

std::string_view displayName(std::string_view path) {
    // Fast path for the usual "/dir/name" (no trailing "/" or "." to normalise away).
    if (!path.empty() && path.back() != '/' && path.back() != '.') {
        const std::size_t slash = path.rfind('/');
        return slash == std::string_view::npos ? path : path.substr(slash + 1);
    }
    // "/a/b/" ends up here and gives "b", while "/a/.." comes back whole.
    const auto parts = pathComponents(path);
    if (parts.empty()) return path;
    const std::string_view last = parts.back();
    if (last == "/" || last == "." || last == "..") return path;
    return last;
}

std::string_view parentPathOf(std::string_view path) {
    std::size_t end = path.size();
    while (end > 1 && path[end - 1] == '/') --end;
    if (end == 0 || (end == 1 && path[0] == '/')) return {};
    const std::size_t slash = path.rfind('/', end - 1);
    if (slash == std::string_view::npos) return {};
    // Drops the whole separator run: "a//b" has its last slash at 2, parentEnd falls to 1, giving
    // "a".
    std::size_t parentEnd = slash;
    while (parentEnd > 1 && path[parentEnd - 1] == '/') --parentEnd;
    if (parentEnd == 0) return path.substr(0, 1);
    return path.substr(0, parentEnd);
}

std::string_view extensionOf(std::string_view name) {
    if (name == "..") return {};
    const std::size_t dot = name.rfind('.');
    // ".profile" has its dot at 0, so no extension; "a.tar.gz" gives "gz".
    if (dot == std::string_view::npos || dot == 0) return {};
    return name.substr(dot + 1);
}

bool isHiddenName(std::string_view name) {
    return !name.empty() && name[0] == '.' && isValidUtf8(name);
}

}  // namespace sorvi::worker
