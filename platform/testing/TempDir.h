#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sorvi::testing {

// A fresh folder under $TMPDIR (or /tmp) made with mkdtemp; removed with everything
// in it when the object goes away. Tests build every fixture below it.
class TempDir {
public:
    explicit TempDir(std::string_view prefix = "sorvi-test");
    // The same, made in `parent` (which must exist) instead of the temporary folder.
    TempDir(std::string_view prefix, std::string_view parent);
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir();

    [[nodiscard]] const std::string& path() const noexcept { return m_path; }
    // path() + "/" + relative
    [[nodiscard]] std::string operator/(std::string_view relative) const;

    // Fixture helpers: parents are created as needed. They abort the test process on failure.
    void makeDir(std::string_view relative) const;
    void writeFile(std::string_view relative, std::string_view content) const;
    void makeSymlink(std::string_view target, std::string_view relative) const;

private:
    std::string m_path;
};

// Writes `content` to the file at `path` (created or truncated; parents created as needed).
// Throws when it cannot, like the fixture helpers above.
void writeFileAt(const std::string& path, std::string_view content);

// The names in a folder (no "." and ".."), sorted by bytes; throws when it cannot be listed.
[[nodiscard]] std::vector<std::string> sortedNames(const std::string& folder);

// How many descriptors this process holds open now, counted the same way every time (the
// listing's own descriptor included), to compare before and after an operation.
[[nodiscard]] int openDescriptorCount();

// The whole content of a file, byte for byte; empty when it cannot be read.
[[nodiscard]] std::string readFileText(const std::string& path);

// Puts another file in the place of the regular file at `path`, as a program that deletes a file
// and writes a new one there might: the file is deleted, and a new one holding `content` (as long
// as the old file, so that the sizes agree) is written under its name and given the old file's
// modification time. Returns the new file's device and inode, which the file system may or may
// not have taken over from the deleted file. Throws when it cannot.
[[nodiscard]] std::pair<std::uint64_t, std::uint64_t> replaceWithLookalike(const std::string& path,
                                                                           std::string_view content);

// Puts the folder `other` in the place of `folder` by two renames, as a rollback or a tool
// publishing a folder does (`mv folder folder.was; mv other folder`): what `other` holds keeps its
// own times, change times included. The old folder stays as `folder` + ".was". Throws when it
// cannot.
void swapFolderByTwoRenames(const std::string& folder, const std::string& other);

// Puts another name of the regular file `other` in the place of the file at `path`, as
// `ln -f other path` does. Throws when it cannot.
void replaceWithHardLinkTo(const std::string& path, const std::string& other);

// What lstat says a path occupies on disk (st_blocks × 512), to check measured sizes against;
// throws when the path cannot be looked at.
[[nodiscard]] std::int64_t allocatedBytes(const std::string& path);

}  // namespace sorvi::testing
