#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// Zip archives written byte for byte for fixtures: stored (uncompressed) entries, their local
// headers and data, the central directory and its end record, as any zip reader reads them.
namespace sorvi::testing {

struct ZipFixtureEntry {
    std::string name;
    std::string content;
};

struct ZipFixtureOptions {
    // Bytes before the archive, as a self-extracting stub has (offsets stay those of the archive).
    std::string prefix;
    // The archive comment, after the end record.
    std::string comment;
    // Ends with a ZIP64 end record and locator, the classic end record's counts, size and offset
    // all saturated (0xffff, 0xffffffff), as a writer does for a directory past 4 GiB.
    bool zip64 = false;
    // The entry count the end records state, when it must lie.
    std::optional<std::size_t> statedEntryCount;
};

[[nodiscard]] std::string zipArchiveBytes(const std::vector<ZipFixtureEntry>& entries, const ZipFixtureOptions& options = {});

// An archive of empty entries with these names.
[[nodiscard]] std::string zipArchiveOfNames(const std::vector<std::string>& names);

// `size` bytes that no zip writer makes but anyone can send: `filler` bytes, then end records
// one after another through the last `recordBytes`, each stating a directory longer than all
// the bytes before it, so that a reader looks for that directory's entries in the whole window
// once per record.
[[nodiscard]] std::string zipEndRecordFlood(std::size_t size, std::size_t recordBytes = 65'536, char filler = 'P');

}  // namespace sorvi::testing
