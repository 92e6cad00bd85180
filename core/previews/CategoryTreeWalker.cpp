#include "core/previews/CategoryTreeWalker.h"

#include <unordered_set>

#include "core/previews/CategoryNameOrder.h"

namespace sorvi::previews {

bool isPackageName(std::string_view name) {
    static const std::unordered_set<std::string_view> extensions{
        "app",   "appex", "bundle", "framework", "plugin", "kext", "xpc",   "photoslibrary", "photolibrary",
        "musiclibrary", "fcpbundle", "logicx", "rtfd", "pages", "numbers", "key", "xcodeproj", "xcworkspace",
        "playground", "pkg", "mpkg"};
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return false;
    return extensions.count(asciiLowercased(name.substr(dot + 1))) != 0;
}

platform::Status CategoryTreeWalker::walk(std::string_view root, const Options& options, const Visitor& visitor,
                                          const ErrorHandler& onError) {
    platform::TreeWalker::Options walkOptions;
    walkOptions.skipHidden = options.skipHidden;
    return platform::TreeWalker::walk(
        root, walkOptions,
        [&](const Entry& entry) {
            const Visit visit = visitor(entry);
            if (visit == Visit::Descend && options.skipPackageContents && entry.stat.isDirectory() &&
                isPackageName(entry.name)) {
                return Visit::SkipDescendants;
            }
            return visit;
        },
        [&](const platform::TreeWalker::Failure& failure) { onError(failure.path, failure.error); });
}

}  // namespace sorvi::previews
