#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/Result.h"

namespace sorvi::platform {

// The bounds of one history file.
struct JsonHistoryLimits {
    // The newest this many records are kept.
    std::size_t maximumRecords = 0;
    // When the encoding is larger, the newest max(count, halvingFloor) / 2 records are kept.
    std::size_t maximumPayloadBytes = 0;
    std::size_t halvingFloor = 0;
    // A larger file is not read: it loads as broken and is set aside on the next write.
    std::size_t maximumFileBytes = 0;
};

// The byte side of a history file: reading, the writer's lock, setting aside, atomic
// replacement (mode 0600) and removal. Holds only the location; thread-safe.
class JsonHistoryFile {
public:
    JsonHistoryFile(std::string path, std::size_t maximumFileBytes);

    [[nodiscard]] const std::string& path() const noexcept { return m_path; }

    // The whole text; std::nullopt when there is no file; an error when it exists but cannot
    // be read (no permission, not a regular file, too large, …).
    [[nodiscard]] Result<std::optional<std::string>> readText() const;
    // Creates the parent folder when missing and takes the exclusive lock "<file>.lock" that
    // every writer holds, so two writers (threads or processes) never lose a record.
    [[nodiscard]] Result<FileLock> lockForWriting() const;
    // Renames the file to "<file>.<reason>-<UTC time>"; the caller holds the lock.
    [[nodiscard]] Status setAside(std::string_view reason) const;
    // Sets aside what stands where the history belongs but can never be one: anything that is
    // not a regular file (a folder, a FIFO, a link, …) as "unusable", a file over the cap as
    // "too-large". Nothing there, or a regular file within the cap, is left alone. The caller
    // holds the lock.
    [[nodiscard]] Status setAsideIfUnusable() const;
    // Replaces the file atomically; the caller holds the lock.
    [[nodiscard]] Status replace(std::string_view bytes) const;
    // Removes the regular file at the history's place, never following a link to it (its
    // folder may be one); anything else there is set aside as "unusable". No file is nothing to
    // do; a file that cannot be removed is an error.
    [[nodiscard]] Status remove() const;

private:
    std::string m_path;
    std::size_t m_maximumFileBytes;
};

// A capped, schema-versioned JSON history: one file holding a list of records, oldest first.
// The record format comes from `Codec`:
//   using Record = …;
//   static constexpr JsonHistoryLimits limits;
//   static Result<std::vector<Record>> decodeFile(std::string_view text);  // every schema
//   static Result<std::string> encodeFile(const std::vector<Record>& records);
//   static bool isReadable(const Record&);  // false for a schema newer than this build's
//   static bool isEarlier(const Record&, const Record&);
//
// Reading keeps the readable records only. Writing never loses what it cannot write back: a
// file that fails to decode is set aside as "corrupt", and a file holding a record of a newer
// schema is set aside whole as "newer", before the new file is written.
template <typename Codec>
class JsonHistoryStore {
public:
    using Record = typename Codec::Record;

    explicit JsonHistoryStore(std::string path) : m_file(std::move(path), Codec::limits.maximumFileBytes) {}

    [[nodiscard]] const std::string& path() const noexcept { return m_file.path(); }

    // The readable records, oldest first; empty for a missing file, an error for a broken one.
    [[nodiscard]] Result<std::vector<Record>> loadChecked() const {
        auto text = m_file.readText();
        if (!text) return text.error();
        if (!*text) return std::vector<Record>{};
        auto decoded = Codec::decodeFile(**text);
        if (!decoded) return decoded.error();
        return readableOldestFirst(std::move(decoded).value());
    }

    // Like loadChecked(), with a broken file read as no records.
    [[nodiscard]] std::vector<Record> load() const {
        auto loaded = loadChecked();
        return loaded ? std::move(loaded).value() : std::vector<Record>{};
    }

    // Writes `records` (bounded by encode()) as the whole file.
    [[nodiscard]] Status save(const std::vector<Record>& records) const {
        auto lock = m_file.lockForWriting();
        if (!lock) return lock.error();
        if (auto aside = m_file.setAsideIfUnusable(); !aside) return aside;
        return write(records);
    }

    // Adds one record to the stored ones, under the lock.
    [[nodiscard]] Status append(const Record& record) const {
        auto lock = m_file.lockForWriting();
        if (!lock) return lock.error();
        std::vector<Record> records;
        // What can never be a history is set aside; after that a file that could not be opened
        // or read may be fine (no descriptor left, an I/O error): only bytes that fail to decode
        // make a history corrupt.
        if (auto aside = m_file.setAsideIfUnusable(); !aside) return aside;
        auto text = m_file.readText();
        if (!text) return text.error();
        if (*text) {
            auto decoded = Codec::decodeFile(**text);
            if (!decoded) {
                if (auto aside = m_file.setAside("corrupt"); !aside) return aside;
            } else {
                const std::size_t all = decoded->size();
                records = readableOldestFirst(std::move(decoded).value());
                if (records.size() != all) {
                    if (auto aside = m_file.setAside("newer"); !aside) return aside;
                }
            }
        }
        records.push_back(record);
        return write(records);
    }

    [[nodiscard]] Status clear() const { return m_file.remove(); }

    // The newest `maxCount` records, oldest first (stable among equal times).
    [[nodiscard]] static std::vector<Record> trim(std::vector<Record> records, std::size_t maxCount) {
        std::stable_sort(records.begin(), records.end(), Codec::isEarlier);
        if (records.size() > maxCount) {
            records.erase(records.begin(), records.end() - static_cast<std::ptrdiff_t>(maxCount));
        }
        return records;
    }

    // The bytes written for `records`: the newest maximumRecords, halved once when larger than
    // maximumPayloadBytes.
    [[nodiscard]] static Result<std::string> encode(const std::vector<Record>& records) {
        std::vector<Record> kept = trim(records, Codec::limits.maximumRecords);
        auto bytes = Codec::encodeFile(kept);
        if (!bytes) return bytes;
        if (bytes->size() > Codec::limits.maximumPayloadBytes) {
            kept = trim(std::move(kept), std::max(kept.size(), Codec::limits.halvingFloor) / 2);
            bytes = Codec::encodeFile(kept);
        }
        return bytes;
    }

private:
    [[nodiscard]] static std::vector<Record> readableOldestFirst(std::vector<Record> records) {
        std::erase_if(records, [](const Record& record) { return !Codec::isReadable(record); });
        std::stable_sort(records.begin(), records.end(), Codec::isEarlier);
        return records;
    }

    [[nodiscard]] Status write(const std::vector<Record>& records) const {
        auto bytes = encode(records);
        if (!bytes) return bytes.error();
        return m_file.replace(*bytes);
    }

    JsonHistoryFile m_file;
};

}  // namespace sorvi::platform
