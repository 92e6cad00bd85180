#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/previews/CategoryCleanupKind.h"
#include "core/previews/CategoryCleanupReport.h"
#include "platform/HomeLayout.h"
#include "platform/TreeEntryStat.h"

namespace sorvi::previews {

// What the category scanner and the personal file index share: the description of a walked
// root folder, the path rules that keep applications, packages and links out, the accounting
// of one file, and the shape, order and totals of entries and summaries. Stateless; every
// function is safe to call from several threads at once.

enum class CategoryScanMode {
    Children,  // each direct child of the root is one entry; a folder is sized by all below it
    Files,     // every eligible regular file of the whole tree is one entry
};

struct CategoryEligibility {
    // Absent: every file belongs. Present: only files the classifier puts in this kind.
    std::optional<CategoryCleanupKind> classified;

    [[nodiscard]] static CategoryEligibility allFiles() { return {}; }
    [[nodiscard]] static CategoryEligibility classifiedAs(CategoryCleanupKind kind) { return {kind}; }
    friend bool operator==(const CategoryEligibility&, const CategoryEligibility&) = default;
};

// One root folder walked for a category.
struct CategorySource {
    std::string path;   // standardised: the home folder with a relative path appended
    std::string label;  // carried by every entry found below this root
    CategoryScanMode mode = CategoryScanMode::Files;
    CategoryEligibility eligibility;
    std::string home;   // the home folder the scan was given

    // A source below `home` at `relativePath`.
    [[nodiscard]] static CategorySource below(const std::string& home, std::string_view relativePath,
                                              std::string label, CategoryScanMode mode,
                                              CategoryEligibility eligibility);
    // One source at each place the layout keeps `designed`; none when it has no counterpart.
    [[nodiscard]] static std::vector<CategorySource> inLayout(const platform::HomeLayout& layout,
                                                              std::string_view designed, const std::string& label,
                                                              CategoryScanMode mode, CategoryEligibility eligibility);
    friend bool operator==(const CategorySource&, const CategorySource&) = default;
};

// The allocated bytes, logical bytes and accounting objects of one file or folder.
struct CategoryFileAccounting {
    std::int64_t allocated = 0;
    std::int64_t logical = 0;
    std::vector<CategoryAccountingObject> objects;
};

// What the compact row of a walked regular file is made from, its path and source aside: the
// figures of its one accounting object, its bytes and its modification time. A few dozen bytes,
// where the row itself is several hundred.
struct CategoryWalkedRow {
    CategoryWalkedFile file;
    std::int64_t byteCount = 0;
    std::optional<CategoryCleanupEntry::TimePoint> modifiedAt;
};

struct CategoryFileRules {
    CategoryFileRules() = delete;

    // A component equal to "Applications" or with the extension "app" or "AppImage" (any case).
    [[nodiscard]] static bool isApplicationPath(std::string_view path);
    // A component whose lower-cased extension is one of the package extensions (app, appex,
    // bundle, framework, library, musiclibrary, photolibrary, photoslibrary).
    [[nodiscard]] static bool isInsidePackage(std::string_view path);
    // A folder that walks do not enter: an application path or one inside a package.
    [[nodiscard]] static bool isPrunedFolder(std::string_view path) {
        return isApplicationPath(path) || isInsidePackage(path);
    }
    // True unless the path lies below the source's root and neither it nor any folder between
    // it and the root (the root included) is a symbolic link. Reads with lstat.
    [[nodiscard]] static bool leavesSource(std::string_view path, const CategorySource& source);
    // Strictly below the source's root, compared by path components.
    [[nodiscard]] static bool isStrictlyInside(std::string_view path, const CategorySource& source);

    // The file inspected as an item of the kind (source "category.<kind>", allowed to the Trash
    // for the user's choice, risk review); nothing when inspection fails.
    [[nodiscard]] static std::optional<scan::ScanItem> inspectedItem(const std::string& path, CategoryCleanupKind kind);
    // Sizes from the inspected item, else from `values` (what the walk read), else 0; one
    // accounting object (path-only when inspection failed).
    [[nodiscard]] static CategoryFileAccounting fileAccounting(const std::string& path,
                                                               const std::optional<platform::TreeEntryStat>& values,
                                                               CategoryCleanupKind kind);
    // fileAccounting for a regular file whose lstat a walk just read (`values`), the item
    // made from that status instead of inspecting the file again.
    [[nodiscard]] static CategoryFileAccounting walkedFileAccounting(const std::string& path,
                                                                     const platform::TreeEntryStat& values,
                                                                     CategoryCleanupKind kind);
    // The figures a walk's status gives a regular file filed under `kind`.
    [[nodiscard]] static CategoryWalkedFile walkedFile(const platform::TreeEntryStat& values, CategoryCleanupKind kind);
    // walkedFileEntry of walkedFileAccounting, kept compact (CategoryCleanupEntry::keepCompact):
    // the same row, holding the file's figures instead of its accounting object.
    [[nodiscard]] static std::optional<CategoryCleanupEntry> compactWalkedFileEntry(const std::string& path,
                                                                                   const platform::TreeEntryStat& values,
                                                                                   const CategorySource& source,
                                                                                   CategoryCleanupKind kind);
    // compactWalkedFileEntry in two steps, so the figures can be kept apart until the row is
    // wanted: nothing when the file occupies no bytes (no row), else what the row is made from.
    [[nodiscard]] static std::optional<CategoryWalkedRow> walkedRow(const platform::TreeEntryStat& values,
                                                                    CategoryCleanupKind kind);
    [[nodiscard]] static CategoryCleanupEntry compactEntry(std::string path, const CategorySource& source,
                                                           const CategoryWalkedRow& row);
    // fileEntry of a file at a path a walk made (standardised already): its name is the text
    // after the last "/", taken without standardising the path again.
    [[nodiscard]] static std::optional<CategoryCleanupEntry> walkedFileEntry(const std::string& path,
                                                                             const platform::TreeEntryStat& values,
                                                                             const CategorySource& source,
                                                                             CategoryFileAccounting accounting);
    // The entry of a file (isDirectory false) when it occupies any bytes; nothing otherwise.
    [[nodiscard]] static std::optional<CategoryCleanupEntry> fileEntry(
        const std::string& path,
        const std::optional<platform::TreeEntryStat>& values,
        const CategorySource& source,
        CategoryFileAccounting accounting,
        bool isDirectory = false);
    // Larger byteCount first; ties by name, localized and case-insensitive. Stable.
    static void sortEntries(std::vector<CategoryCleanupEntry>& entries);
    // The summary of a kind from sorted entries: total = plain sum, capacity from the total.
    // With `overflowGivesZero`, a sum that overflows gives total 0 with unavailable capacity.
    [[nodiscard]] static CategoryCleanupSummary summary(CategoryCleanupKind kind,
                                                        std::vector<CategoryCleanupEntry> entries,
                                                        std::int64_t inaccessibleCount,
                                                        bool overflowGivesZero = false);
};

}  // namespace sorvi::previews
