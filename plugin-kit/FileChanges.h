/*
 * Describes how a plugin writes batches of output files and what it learns afterwards. A plugin
 * asks PluginFileChanges for a batch, giving the destination, mode, collision policy and
 * attributes once for all its files. It then writes through the batch, where each write yields a
 * FileChangeResult, and ends it with a commit that yields the receipt or with a roll-back. The
 * small value types compare by content.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "plugin-kit/PluginResult.h"

namespace sorvi::pluginkit {

// Where a batch writes its outputs: beside the original with a suffix, or into a folder.
struct FileChangeDestination {
    struct BesideOriginal {
        std::string suffix;
        friend bool operator==(const BesideOriginal&, const BesideOriginal&) = default;
    };
    struct Folder {
        std::string path;
        friend bool operator==(const Folder&, const Folder&) = default;
    };
    // Holds exactly one of the two forms, so a suffix and a folder path can't both be set.
    std::variant<BesideOriginal, Folder> value;

    [[nodiscard]] static FileChangeDestination besideOriginal(std::string suffix) { return {BesideOriginal{std::move(suffix)}}; }
    [[nodiscard]] static FileChangeDestination folder(std::string path) { return {Folder{std::move(path)}}; }
    friend bool operator==(const FileChangeDestination&, const FileChangeDestination&) = default;
};

// The mode also decides which declared change the plugin needs: the context's checked service asks
// for ReplacesFiles with ReplaceOriginal and WritesNewFiles with NewFile.
enum class FileChangeMode { NewFile, ReplaceOriginal };
enum class FileCollisionPolicy { AutoNumber, Skip };

// Attributes of the original copied to the output; an option set over its raw value.
struct FileAttributesToPreserve {
    // Each constant below is a separate bit, so a new one must be an unused power of two. Zero
    // means nothing is preserved.
    std::int64_t rawValue = 0;
    static constexpr std::int64_t dates = 1;
    static constexpr std::int64_t finderTags = 2;
    static constexpr std::int64_t extendedAttributes = 4;

    // Combines with OR, so order and duplicates don't matter: {dates, extendedAttributes} gives 1
    // | 4 = 5.
    [[nodiscard]] static FileAttributesToPreserve of(std::initializer_list<std::int64_t> members) {
        FileAttributesToPreserve set;
        for (auto m : members) set.rawValue |= m;
        return set;
    }
    // Asks for all bits of member, not just one. With rawValue 5, contains(4) is true, while
    // contains(3) is false because 5 & 3 is 1.
    [[nodiscard]] bool contains(std::int64_t member) const noexcept { return (rawValue & member) == member; }
    friend bool operator==(const FileAttributesToPreserve&, const FileAttributesToPreserve&) = default;
};

// The values index the name table behind rawValue, so a new or moved member needs the same change
// there.
enum class OriginalDisposition { Kept, MovedToTrash, TrashUnavailable };
[[nodiscard]] std::string_view rawValue(OriginalDisposition disposition) noexcept;
[[nodiscard]] std::optional<OriginalDisposition> originalDispositionFromRaw(std::string_view raw) noexcept;

struct FileChangeResult {
    std::string original;
    std::optional<std::string> output;
    std::optional<std::int64_t> bytesBefore;
    std::optional<std::int64_t> bytesAfter;
    OriginalDisposition originalDisposition = OriginalDisposition::Kept;
    std::optional<std::string> error;

    // Needs both an output and no error; a result with neither counts as failed.
    [[nodiscard]] bool succeeded() const noexcept { return !error && output; }
    friend bool operator==(const FileChangeResult&, const FileChangeResult&) = default;
};

struct FileChangeReceipt {
    std::vector<FileChangeResult> results;

    [[nodiscard]] std::int64_t succeededCount() const noexcept;
    [[nodiscard]] std::int64_t failedCount() const noexcept;  // skipped files count as failed
    [[nodiscard]] std::int64_t bytesWritten() const noexcept;
    friend bool operator==(const FileChangeReceipt&, const FileChangeReceipt&) = default;
};

// One batch: any number of writes, then exactly one commit or roll-back.
class FileChangeBatch {
public:
    virtual ~FileChangeBatch() = default;
    [[nodiscard]] virtual QFuture<FileChangeResult> write(std::vector<std::uint8_t> contents, std::string original,
                                                          std::optional<std::string> pathExtension) = 0;
    [[nodiscard]] virtual PluginFuture<FileChangeReceipt> commit() = 0;
    [[nodiscard]] virtual QFuture<void> rollBack() = 0;

    // Forwards with no path extension. An implementation that overrides the three-argument write
    // hides this overload in its own scope unless it adds a using declaration.
    [[nodiscard]] QFuture<FileChangeResult> write(std::vector<std::uint8_t> contents, std::string original) {
        return write(std::move(contents), std::move(original), std::nullopt);
    }
};

class PluginFileChanges {
public:
    virtual ~PluginFileChanges() = default;
    // The batch is shared, and it arrives through a future that can carry a refusal instead, so
    // check for an error before using it.
    [[nodiscard]] virtual PluginFuture<std::shared_ptr<FileChangeBatch>> beginBatch(
        FileChangeDestination destination, FileChangeMode mode, FileCollisionPolicy onCollision,
        FileAttributesToPreserve preserve) = 0;
};

}  // namespace sorvi::pluginkit
