#pragma once

#include <string>
#include <vector>

namespace sorvi::cleanup {
class CleanupProtectionList;
}

namespace sorvi::previews {

// What holds parts of a Smart Clean row back: the row's excluded paths and the user's
// protection list. The preview and the clean work it out with the same walk, so that what the
// preview counts for a row is what the clean then removes: the clean leaves what is held back,
// the preview measures what the list keeps apart from the row.
//
// A subtree goes whole whenever nothing below it is held back; otherwise it is opened down to
// the level where a held-back path sits, and the folders on the way stay. Links are never
// followed (a link below a row stays), and a name that is not UTF-8 stays (it cannot be sealed
// into a plan without loss).
struct SmartCleanHeldBack {
    const std::vector<std::string>& excluded;
    const cleanup::CleanupProtectionList& protection;

    // What lies below the row at `location` (never the location itself when it is a folder; a
    // file location is its own only target): `removable` gets what may go, `kept` what the
    // protection list keeps (either may be null). Excluded paths go to neither.
    void sortBelow(const std::string& location, std::vector<std::string>* removable,
                   std::vector<std::string>* kept) const;

    // The same for one path below a row, and everything below it.
    void sortPath(const std::string& path, std::vector<std::string>* removable, std::vector<std::string>* kept) const;

    // An excluded path holds `path`, or the list protects it.
    [[nodiscard]] bool blocks(const std::string& path) const;
    // An excluded path lies strictly inside `path`, or the list may protect something there.
    [[nodiscard]] bool holdsBackBelow(const std::string& path) const;
};

}  // namespace sorvi::previews
