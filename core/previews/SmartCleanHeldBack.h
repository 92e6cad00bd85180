#pragma once

#include <string>
#include <vector>

namespace sorvi::cleanup {
class CleanupProtectionList;
}

namespace sorvi::platform {
struct TreeEntryStat;
}

namespace sorvi::previews {

// What holds parts of a Smart Clean row back: the row's excluded paths and the user's
// protection list. The preview and the clean work it out with the same walk and the same rule
// (fate), so that what the preview counts for a row is what the clean then removes: the clean
// leaves what is kept, the preview measures what is kept apart from the row.
//
// A subtree goes whole whenever nothing below it is held back; otherwise it is opened down to
// the level where a held-back path sits, and the folders on the way stay. Links are never
// followed (a link below a row stays; no figure counts a link), and a name that is not UTF-8
// is kept (it cannot be sealed into a plan without loss).
struct SmartCleanHeldBack {
    // Both are kept by reference and must outlive this value.
    SmartCleanHeldBack(const std::vector<std::string>& excludedPaths, const cleanup::CleanupProtectionList& protectionList);

    const std::vector<std::string>& excluded;
    const cleanup::CleanupProtectionList& protection;

    // What becomes of one path below a row.
    enum class Fate {
        Removed,  // goes whole, with everything inside it
        Kept,     // stays whole and counts for no row: protected, or a name that is not UTF-8
        Opened,   // a folder that stays while each entry inside it has its own fate
        Apart,    // neither removed nor counted with the row: an excluded path, a link, or gone
    };

    // The one rule, for the path `path` whose status (links not followed) is `stat`. A folder
    // that is Opened but cannot be listed is kept whole by the walk.
    [[nodiscard]] Fate fate(const std::string& path, const platform::TreeEntryStat& stat) const;

    // What lies below the row at `location` (never the location itself when it is a folder; a
    // file location is its own only target): `removable` gets what may go, `kept` what stays
    // and must not count for the row (either may be null). Excluded paths and links go to
    // neither.
    void sortBelow(const std::string& location, std::vector<std::string>* removable,
                   std::vector<std::string>* kept) const;

    // The same for one path below a row, and everything below it.
    void sortPath(const std::string& path, std::vector<std::string>* removable, std::vector<std::string>* kept) const;

    // An excluded path holds `path`, or the list protects it.
    [[nodiscard]] bool blocks(const std::string& path) const;
    // An excluded path lies strictly inside `path`, or the list may protect something there.
    [[nodiscard]] bool holdsBackBelow(const std::string& path) const;

private:
    // An excluded path holds `path`, whose standard form is `standard` (empty when it has none).
    [[nodiscard]] bool isExcluded(const std::string& path, const std::string& standard) const;
    // An excluded path lies strictly inside the path whose standard form is `standard`.
    [[nodiscard]] bool excludesBelow(const std::string& standard) const;

    // The excluded paths in the standard form, in the same order (empty where there is none),
    // made once so that each entry of a walk is compared without standardizing them again.
    std::vector<std::string> m_standardExcluded;
};

}  // namespace sorvi::previews
