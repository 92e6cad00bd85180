/*
 * Builds ZIP archives in memory as byte strings for tests. Each entry adds a local header with its
 * content to the archive and a matching record to a separate directory string, which is appended
 * once all entries are written. The end records come last because they state the directory's size
 * and offset. zipArchiveOfNames goes through the same path, while zipEndRecordFlood makes only end
 * records behind filler.
 */
#include "platform/testing/ZipArchiveBytes.h"

#include <algorithm>
#include <cstdint>

namespace sorvi::testing {
namespace {

// Writes the lowest byte first and drops what does not fit: 0x04034b50 in 4 bytes gives 50 4b 03
// 04, and 70000 in 2 bytes is cut to 4464.
void put(std::string& out, std::uint64_t value, int width) {
    for (int i = 0; i < width; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

}  // namespace

std::string zipArchiveBytes(const std::vector<ZipFixtureEntry>& entries, const ZipFixtureOptions& options) {
    std::string archive;
    std::string directory;
    for (const auto& entry : entries) {
        // Taken before the header is written, since the directory record must point at its first
        // byte. A first entry with a 1-byte name and 2 bytes of content takes 30 + 1 + 2, so the
        // second starts at 33.
        const std::uint64_t offset = archive.size();
        // Local header: version 1.0, no flags, stored, a fixed DOS time, CRC left 0 (never checked
        // by a listing), both sizes the content's.
        put(archive, 0x04034b50, 4), put(archive, 10, 2), put(archive, 0, 2), put(archive, 0, 2);
        put(archive, 0, 2), put(archive, 0x21, 2), put(archive, 0, 4);
        put(archive, entry.content.size(), 4), put(archive, entry.content.size(), 4);
        put(archive, entry.name.size(), 2), put(archive, 0, 2);
        archive += entry.name;
        archive += entry.content;
        put(directory, 0x02014b50, 4), put(directory, 20, 2), put(directory, 10, 2), put(directory, 0, 2);
        put(directory, 0, 2), put(directory, 0, 2), put(directory, 0x21, 2), put(directory, 0, 4);
        put(directory, entry.content.size(), 4), put(directory, entry.content.size(), 4);
        put(directory, entry.name.size(), 2), put(directory, 0, 2), put(directory, 0, 2);
        put(directory, 0, 2), put(directory, 0, 2), put(directory, 0, 4), put(directory, offset, 4);
        directory += entry.name;
    }
    const std::uint64_t directoryOffset = archive.size();
    archive += directory;
    // A stated count replaces the real one in the end records only; the entries themselves stay as
    // they are.
    const std::uint64_t count = options.statedEntryCount.value_or(entries.size());
    if (options.zip64) {
        const std::uint64_t recordOffset = archive.size();
        // The 44 is the length of the rest of this record, without the signature and the size
        // field itself: 2 + 2 + 4 + 4 + four times 8.
        put(archive, 0x06064b50, 4), put(archive, 44, 8), put(archive, 45, 2), put(archive, 45, 2);
        put(archive, 0, 4), put(archive, 0, 4), put(archive, count, 8), put(archive, count, 8);
        put(archive, directory.size(), 8), put(archive, directoryOffset, 8);
        put(archive, 0x07064b50, 4), put(archive, 0, 4), put(archive, recordOffset, 8), put(archive, 1, 4);
    }
    put(archive, 0x06054b50, 4), put(archive, 0, 2), put(archive, 0, 2);
    // With zip64, all bits set in these fields sends a reader to the larger record above for the
    // real values.
    put(archive, options.zip64 ? 0xffff : count, 2), put(archive, options.zip64 ? 0xffff : count, 2);
    put(archive, options.zip64 ? 0xffffffff : directory.size(), 4);
    put(archive, options.zip64 ? 0xffffffff : directoryOffset, 4);
    put(archive, options.comment.size(), 2);
    archive += options.comment;
    // Offsets count from the start of the archive without the prefix: behind a 100-byte prefix,
    // the first header lies at byte 100 while its offset says 0.
    return options.prefix + archive;
}

std::string zipArchiveOfNames(const std::vector<std::string>& names) {
    std::vector<ZipFixtureEntry> entries;
    entries.reserve(names.size());
    for (const auto& name : names) entries.push_back({name, {}});
    return zipArchiveBytes(entries);
}

std::string zipEndRecordFlood(std::size_t size, std::size_t recordBytes, char filler) {
    std::string record;
    // Signature, disk numbers, counts, then a directory of 0x7fffffff bytes at offset 0, no comment.
    put(record, 0x06054b50, 4), put(record, 0, 2), put(record, 0, 2), put(record, 1, 2), put(record, 1, 2);
    put(record, 0x7fffffff, 4), put(record, 0, 4), put(record, 0, 2);
    // Taking the smaller bound keeps the subtraction below from wrapping. A record is 22 bytes, so
    // size 100 with recordBytes 50 gives 2 records, 44 bytes, after 56 bytes of filler; the result
    // is exactly `size` long.
    const std::size_t records = std::min(recordBytes, size) / record.size();
    std::string out(size - records * record.size(), filler);
    for (std::size_t i = 0; i < records; ++i) out += record;
    return out;
}

}  // namespace sorvi::testing
