#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/Result.h"
#include "platform/TreeWalker.h"

namespace sorvi::previews {

// platform::TreeWalker with the previews' options: hidden names and package contents (see
// platform/PackageNames.h) may be left out, and every failure below the root is reported as (path, errno).
class CategoryTreeWalker {
public:
    using Visit = platform::TreeWalker::Visit;
    using Entry = platform::TreeWalker::Entry;

    struct Options {
        bool skipHidden = false;           // names starting with "." are neither reported nor entered
        bool skipPackageContents = false;  // package folders are reported but not entered
        // Regular files are reported unexamined (see platform::TreeWalker::Options::deferFileStatus).
        bool deferFileStatus = false;
    };

    using Visitor = std::function<Visit(const Entry&)>;
    // Called for every entry that cannot be read or folder that cannot be opened, with errno.
    using ErrorHandler = std::function<void(const std::string& path, int error)>;

    // Fails only when the root itself cannot be opened as a folder (missing, a link, not a
    // folder, unreadable, on a pseudo file system); everything below is reported to `onError`
    // and the walk goes on. Returns after the visitor returned Stop or the tree is exhausted.
    [[nodiscard]] static platform::Status walk(std::string_view root, const Options& options,
                                               const Visitor& visitor, const ErrorHandler& onError);
};

}  // namespace sorvi::previews
