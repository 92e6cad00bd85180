/*
 * Runs platform::TreeWalker with the previews' options, wrapping the caller's visitor to keep
 * package contents out and unpacking each failure into a path and an error.
 */
#include "core/previews/CategoryTreeWalker.h"

#include "platform/PackageNames.h"

namespace sorvi::previews {

platform::Status CategoryTreeWalker::walk(std::string_view root, const Options& options, const Visitor& visitor,
                                          const ErrorHandler& onError) {
    platform::TreeWalker::Options walkOptions;
    walkOptions.skipHidden = options.skipHidden;
    walkOptions.deferFileStatus = options.deferFileStatus;
    return platform::TreeWalker::walk(
        root, walkOptions,
        [&](const Entry& entry) {
            const Visit visit = visitor(entry);
            // The visitor has already seen the package folder here; only a Descend answer is
            // changed, so Stop passes through untouched.
            if (visit == Visit::Descend && options.skipPackageContents && entry.stat.isDirectory() &&
                platform::isPackageName(entry.name)) {
                return Visit::SkipDescendants;
            }
            return visit;
        },
        [&](const platform::TreeWalker::Failure& failure) { onError(failure.path, failure.error); });
}

}  // namespace sorvi::previews
