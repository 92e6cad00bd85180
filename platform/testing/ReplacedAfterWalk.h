#pragma once

#include <array>
#include <map>
#include <string>
#include <string_view>

namespace sorvi::testing {

// The four ways another object takes the place of one a walk measured, after the walk, with
// nothing a size or a time of last change would tell:
// - WrittenAgain: deleted and written again, as long and with the same times (a folder: made
//   again holding files of the same names, sizes and times);
// - FolderSwapped: the object's own folder swapped for another by two renames ("mv Work
//   Work.was; mv Other Work"), Other holding an object of the same name and size, older;
// - PathFolderSwapped: a folder further up the object's path swapped the same way;
// - HardLinked: the object (a folder: the first file below it) replaced by a hard link to
//   another file of the same size ("ln -f other row").
enum class Replacement { WrittenAgain, FolderSwapped, PathFolderSwapped, HardLinked };
inline constexpr std::array kEveryReplacement{Replacement::WrittenAgain, Replacement::FolderSwapped,
                                              Replacement::PathFolderSwapped, Replacement::HardLinked};
[[nodiscard]] std::string_view nameOf(Replacement way);

// One object (a regular file, or a folder of regular files and folders) to be replaced after a
// walk. Made BEFORE the walk: it readies what will take the place then (in `aside`, a folder on
// the same file system outside everything walked), so that what comes in is older than the walk.
// apply() puts it in place after the walk (a swapped folder stays beside as "<folder>.was"); intact() then tells whether what came in is still
// there as it came, byte for byte. Throws when the file system refuses a step.
class ReplacedAfterWalk {
public:
    ReplacedAfterWalk(std::string path, Replacement way, std::string aside);

    void apply();

    // What now lies at the path (and below it) is what apply() put there, unchanged.
    [[nodiscard]] bool intact() const;

    [[nodiscard]] const std::string& path() const noexcept { return m_path; }

private:
    std::string m_path;
    Replacement m_way;
    std::string m_aside;
    std::string m_swapped;   // the folder swapped (FolderSwapped, PathFolderSwapped)
    std::string m_incoming;  // what takes its place, readied in `aside`
    std::string m_linked;    // the file replaced by a link (HardLinked)
    std::map<std::string, std::string> m_after;  // relative path to content, once applied
};

}  // namespace sorvi::testing
