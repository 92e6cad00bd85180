/*
 * Judges whether an SQLite database file is structurally whole by reading its bytes directly,
 * without an SQLite connection. run() tests the header, then checkScanPages() parses the pages in
 * parallel into a CheckPageMap of page kinds and edges, which must be complete before the walks
 * start. checkSchemaRoots() finds the root pages; checkWalkTree() and checkWalkFreeList() then
 * mark the pages they reach in one shared usage array. Finally each page except the lock-byte page
 * must have been marked. The verdict is "unsupported" where the check can't judge and "damaged"
 * where a rule is broken.
 */
#include "core/coding-agents/SQLiteFileCheck.h"

#include <algorithm>
#include <memory>
#include <cstring>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/ParallelFor.h"
#include "platform/RandomAccessFile.h"
#include "platform/TextFields.h"

namespace sorvi::codingagents {

namespace {

using CheckBytes = const std::uint8_t*;

// Numbers in the file are big-endian: the bytes 0x10 0x00 give 4096. The caller makes sure the
// bytes are there.
std::uint32_t checkBe16(CheckBytes b) { return (std::uint32_t{b[0]} << 8) | b[1]; }
std::uint32_t checkBe32(CheckBytes b) {
    return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) | b[3];
}

// A varint of the file format at `at`, not running past `limit`. Nothing when it would.
std::optional<std::uint64_t> checkVarint(CheckBytes page, std::size_t& at, std::size_t limit) {
    std::uint64_t value = 0;
    // Eight bytes give seven bits each and a ninth gives all eight, 64 in total. The bytes 0x81
    // 0x00 give (1 << 7) | 0 = 128. `at` ends behind the bytes read, also when nothing is
    // returned.
    for (int i = 0; i < 9; ++i) {
        if (at >= limit) return std::nullopt;
        const std::uint8_t byte = page[at++];
        if (i == 8) return (value << 8) | byte;
        value = (value << 7) | (byte & 0x7F);
        if ((byte & 0x80) == 0) return value;
    }
    return value;
}

// File offsets are worked out from pageSize, the layout inside a page from usable, which is
// pageSize less the reserved bytes at its end. run() lets no usable below 480 through, so
// subtractions such as usable - 35 can't wrap.
struct CheckGeometry {
    std::uint32_t pageSize = 0;  // P
    std::uint32_t usable = 0;    // U
    std::uint32_t pageCount = 0; // N
};

// One pointer from a b-tree page to another page, collected during the scan and followed only in
// checkWalkTree().
struct CheckEdge {
    std::uint32_t page;
    std::uint32_t target;
    std::uint32_t run;  // 0 for a child page, else the pages of an overflow chain
};

// The largest local payload of a cell and the local part of a spilling one (the format's rule).
std::uint64_t checkMaxLocal(const CheckGeometry& g, std::uint8_t type) {
    // With 4096 usable bytes a table leaf cell keeps up to 4061 bytes, an index cell up to 4084 *
    // 64 / 255 - 23 = 1002.
    return type == 13 ? g.usable - 35 : (std::uint64_t{g.usable} - 12) * 64 / 255 - 23;
}

// Call only with a payload above maxLocal, or payload - minLocal could wrap. The local part is
// chosen so that the overflow pages come out full where possible. With 4096 usable bytes minLocal
// is 489; a table payload of 5000 keeps 489 + 4511 % 4092 = 908 bytes, and the other 4092 fill
// exactly one overflow page. If the result exceeds maxLocal, only minLocal bytes stay.
std::uint64_t checkLocalSize(const CheckGeometry& g, std::uint64_t payload, std::uint64_t maxLocal) {
    const std::uint64_t minLocal = (std::uint64_t{g.usable} - 12) * 32 / 255 - 23;
    const std::uint64_t local = minLocal + (payload - minLocal) % (g.usable - 4);
    return local > maxLocal ? minLocal : local;
}

// Pages count from 1; 0 means "no page" and is refused.
bool checkInRange(std::uint32_t page, const CheckGeometry& g) { return page >= 1 && page <= g.pageCount; }

// Marks a b-tree page without cells in the page map's kinds (SQLite refuses one below a root).
constexpr std::uint8_t checkEmptyPage = 0x80;

// Works on a copy of `at`. A varint has at least one byte, so 0 can stand for one that does not
// fit.
std::size_t checkVarintLength(CheckBytes page, std::size_t at, std::size_t limit) {
    std::size_t end = at;
    return checkVarint(page, end, limit) ? end - at : 0;
}

// The number of columns of a record whose payload starts at `record`; nothing when it is malformed
// (SQLite reads a record as corrupt unless its header ends exactly where it says and the column
// sizes add up to the payload length) or when its header runs past the `available` bytes on the
// page, which this check does not follow onto overflow pages and so cannot vouch for.
std::optional<std::uint32_t> checkRecordColumns(CheckBytes record, std::size_t available, std::uint64_t payload) {
    std::size_t at = 0;
    const auto headerSize = checkVarint(record, at, std::min<std::size_t>(available, 9));
    // The header size counts its own varint too, so it can't be less than the bytes just read.
    if (!headerSize || *headerSize < at || *headerSize > payload) return std::nullopt;
    if (*headerSize > available) return std::nullopt;
    std::uint64_t content = 0;
    std::uint32_t columns = 0;
    while (at < *headerSize) {
        const auto type = checkVarint(record, at, static_cast<std::size_t>(*headerSize));
        if (!type) return std::nullopt;
        // Content bytes of the serial types below 12. Types 8 and 9 are the constants 0 and 1 and
        // take none. From 12 up the length is in the type: 23 is a text of (23 - 12) / 2 = 5
        // bytes.
        static constexpr std::uint64_t fixed[] = {0, 1, 2, 3, 4, 6, 8, 8, 0, 0, 0, 0};
        content += *type < 12 ? fixed[*type] : (*type - 12) / 2;
        ++columns;
    }
    // Example: a 3-byte header holding its size and the types 1 and 23 needs a payload of 3 + 1 +
    // 5 = 9 bytes and gives 2 columns.
    if (at != *headerSize || *headerSize + content != payload) return std::nullopt;
    return columns;
}

// The b-tree type of page `p` (2, 5, 10, 13) with its child and overflow edges appended, or 0
// (edges of this page taken back) when it does not parse as a b-tree page. Besides the pointers,
// the page's own layout is held to what SQLite accepts: the cell count, the content area, the
// free-block chain, every cell inside the content area, no byte used by two cells or blocks, and
// the fragment count matching the bytes left over.
std::uint8_t checkParsePage(CheckBytes page, std::uint32_t p, const CheckGeometry& g, std::vector<CheckEdge>& edges,
                            std::uint16_t& indexColumns) {
    indexColumns = 0;
    // `edges` also holds the edges of pages the same worker parsed earlier; a failure cuts it back
    // to this mark only.
    const std::size_t mark = edges.size();
    auto fail = [&] {
        edges.resize(mark);
        return std::uint8_t{0};
    };
    // Page 1 starts with the 100-byte file header. Only the b-tree header moves; cell offsets
    // still count from the start of the page.
    const std::size_t h = p == 1 ? 100 : 0;
    const std::uint8_t t = page[h];
    if (t != 2 && t != 5 && t != 10 && t != 13) return 0;
    // An interior page has four more header bytes, for its rightmost child.
    const bool interior = t == 2 || t == 5;
    const std::size_t headerSize = interior ? 12 : 8;
    const std::size_t cells = checkBe16(page + h + 3);
    // A cell takes at least 4 bytes plus its 2-byte pointer: at most 4088 / 6 = 681 cells on a
    // 4096-byte page.
    if (cells > (g.pageSize - 8) / 6) return fail();
    const std::size_t arrayEnd = h + headerSize + 2 * cells;
    if (arrayEnd > g.usable) return fail();
    std::size_t top = checkBe16(page + h + 5);
    // 65536 does not fit in two bytes, so 0 stands for it. On a page with fewer usable bytes the
    // next test refuses it.
    if (top == 0) top = 65536;
    if (top < arrayEnd || top > g.usable) return fail();
    if (interior) {
        const std::uint32_t right = checkBe32(page + h + 8);
        if (!checkInRange(right, g)) return fail();
        edges.push_back({p, right, 0});
    }

    std::vector<std::pair<std::size_t, std::size_t>> used;  // [start, end) of cells and free blocks
    used.reserve(cells + 8);
    std::size_t block = checkBe16(page + h + 1);
    if (block != 0) {
        if (block < top) return fail();
        for (std::size_t guard = 0;; ++guard) {
            // A free block is at least 4 bytes, both for its own two header fields and as a bound
            // on how many can fit on a page.
            if (block > g.usable - 4 || guard > g.usable / 4) return fail();
            const std::size_t next = checkBe16(page + block);
            const std::size_t size = checkBe16(page + block + 2);
            if (block + size > g.usable) return fail();
            used.emplace_back(block, block + size);
            if (next == 0) break;
            // Blocks must ascend with at least 4 bytes between them, since SQLite merges closer
            // ones. After a block at 1000 of size 20, a next of 1023 is refused and 1024 accepted.
            // Ascending order also keeps the chain from looping.
            if (next <= block + size + 3) return fail();
            block = next;
        }
    }

    const std::size_t varintLimit = std::min(g.pageSize, g.usable);
    for (std::size_t i = 0; i < cells; ++i) {
        const std::size_t cellStart = checkBe16(page + h + headerSize + 2 * i);
        if (cellStart < top || cellStart > g.usable - 4) return fail();
        std::size_t o = cellStart;
        // An interior cell starts with the number of its child page.
        if (interior) {
            const std::uint32_t child = checkBe32(page + o);
            if (!checkInRange(child, g)) return fail();
            edges.push_back({p, child, 0});
            o += 4;
        }
        std::size_t cellEnd = 0;
        // Interior table cells hold just the child and a row id, no payload. The other kinds have
        // a payload length first, and on a table leaf the row id follows it.
        if (t == 5) {
            const std::size_t length = checkVarintLength(page, o, varintLimit);
            if (length == 0) return fail();
            cellEnd = o + length;
        } else {
            const auto payload = checkVarint(page, o, varintLimit);
            if (!payload) return fail();
            // Called to move `o` past the row id; the value itself is not used.
            if (t == 13 && !checkVarint(page, o, varintLimit)) return fail();
            // With this cap the chain length worked out below fits in the 32-bit `run` of an edge.
            if (*payload > 2147483646) return fail();
            const std::uint64_t maxLocal = checkMaxLocal(g, t);
            const std::size_t localBytes = static_cast<std::size_t>(*payload <= maxLocal ? *payload : checkLocalSize(g, *payload, maxLocal));
            // Must come before checkRecordColumns(), which reads up to localBytes bytes from `o`.
            if (o + localBytes > g.usable) return fail();
            const auto columns = checkRecordColumns(page + o, localBytes, *payload);
            if (!columns) return fail();
            if (t == 2 || t == 10) {
                // Every record of one index has the same number of columns.
                if (*columns == 0 || *columns > 0xFFFF || (indexColumns != 0 && indexColumns != *columns)) return fail();
                indexColumns = static_cast<std::uint16_t>(*columns);
            }
            if (*payload <= maxLocal) {
                cellEnd = o + static_cast<std::size_t>(*payload);
            } else {
                const std::uint64_t local = checkLocalSize(g, *payload, maxLocal);
                // The 4 bytes behind the local part hold the number of the first overflow page.
                if (o + local + 4 > g.usable) return fail();
                // Rounds up, each overflow page carrying usable - 4 bytes of content. A table
                // payload of 9000 with 4096 usable bytes keeps 816 bytes, and the remaining 8184
                // need (8184 + 4091) / 4092 = 2 pages.
                const std::uint64_t chainPages = (*payload - local + (g.usable - 4) - 1) / (g.usable - 4);
                if (chainPages < 1) return fail();
                const std::uint32_t first = checkBe32(page + o + local);
                if (!checkInRange(first, g)) return fail();
                edges.push_back({p, first, static_cast<std::uint32_t>(chainPages)});
                cellEnd = o + static_cast<std::size_t>(local) + 4;
            }
        }
        cellEnd = std::max(cellEnd, cellStart + 4);  // SQLite never makes a cell smaller than 4 bytes
        if (cellEnd > g.usable) return fail();
        used.emplace_back(cellStart, cellEnd);
    }

    // Sorted by start, an overlap shows as a start below `covered`, and a gap counts as fragment
    // bytes. With top 4000, usable 4096 and the ranges [4000, 4040) and [4042, 4096), the gap of 2
    // must equal the fragment byte in the page header.
    std::sort(used.begin(), used.end());
    std::size_t covered = top;
    std::size_t fragments = 0;
    for (const auto& [start, end] : used) {
        if (start < covered) return fail();
        fragments += start - covered;
        covered = end;
    }
    fragments += g.usable - covered;
    if (fragments != page[h + 7]) return fail();
    // Page types need only the low four bits, so the flag can share the byte; readers of `kinds`
    // must mask it off before comparing types.
    return cells == 0 ? static_cast<std::uint8_t>(t | checkEmptyPage) : t;
}

// Arrays indexed by page number, with slot 0 unused. The edges of page p are the entries
// edgeStart[p] up to, not including, edgeStart[p + 1] of edgeTargets and edgeRuns, which run in
// parallel. firstWords holds the first four bytes of each page; on an overflow page that is the
// link to the next one.
struct CheckPageMap {
    std::vector<std::uint32_t> firstWords;
    std::vector<std::uint8_t> kinds;
    std::vector<std::uint16_t> indexColumns;  // columns of an index page's records; 0 for none
    std::vector<std::size_t> edgeStart;
    std::vector<std::uint32_t> edgeTargets;
    std::vector<std::uint32_t> edgeRuns;
};

bool checkScanPages(const platform::RandomAccessFile& file, const CheckGeometry& g, int workers,
                    const std::function<void(double)>& onProgress, CheckPageMap& map) {
    // A chunk is 4 MiB of pages, 1024 pages of 4096 bytes; it is the unit of work sharing and of
    // progress.
    const std::uint32_t chunk = std::max<std::uint32_t>(1, 4194304 / g.pageSize);
    const std::uint64_t chunkCount = (std::uint64_t{g.pageCount} + chunk - 1) / chunk;
    // Sized before the workers start and not resized while they run. Each worker writes only the
    // slots of its own pages, so these arrays need no lock.
    map.firstWords.assign(std::size_t{g.pageCount} + 1, 0);
    map.kinds.assign(std::size_t{g.pageCount} + 1, 0);
    map.indexColumns.assign(std::size_t{g.pageCount} + 1, 0);
    // No more workers than chunks: each one's buffer is 4 MiB.
    const auto workerCount = static_cast<std::size_t>(
        std::clamp<std::uint64_t>(static_cast<std::uint64_t>(std::max(workers, 1)), 1, std::max<std::uint64_t>(chunkCount, 1)));
    // One edge list per worker, handed over at its end. The mutex covers that step, `failed` and
    // `finished`.
    std::vector<std::vector<CheckEdge>> edgeLists(workerCount);
    std::mutex lock;
    bool failed = false;
    std::uint64_t finished = 0;

    // A chunk is read in pieces of 256 KiB into one buffer per worker: a buffer of a whole chunk
    // would cost a fresh page of memory for every page of the file.
    const std::uint32_t piece = std::min(chunk, std::max<std::uint32_t>(1, 262144 / g.pageSize));
    platform::parallelFor(workerCount, [&](std::size_t w) {
        // Every byte looked at is read into it first: no zeroing.
        const auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(
            static_cast<std::size_t>(std::min<std::uint64_t>(piece, g.pageCount)) * g.pageSize);
        std::vector<CheckEdge> edges;
        bool unread = false;
        // Chunks are dealt out by stride, without a queue: of 4 workers, worker 1 takes chunks 1,
        // 5, 9 and so on.
        for (std::uint64_t c = w; c < chunkCount && !unread; c += workerCount) {
            const std::uint64_t lastPage = std::min<std::uint64_t>((c + 1) * chunk, g.pageCount);
            // Chunks count from 0 and pages from 1, so with 1024 pages a chunk, chunk 1 covers
            // pages 1025 to 2048.
            for (std::uint64_t firstPage = c * chunk + 1; firstPage <= lastPage; firstPage += piece) {
                const std::uint64_t pieceEnd = std::min<std::uint64_t>(firstPage + piece - 1, lastPage);
                const std::size_t length = static_cast<std::size_t>(pieceEnd - firstPage + 1) * g.pageSize;
                auto read = file.readAt(buffer.get(), length, static_cast<std::int64_t>((firstPage - 1) * g.pageSize));
                // A short read counts as a failure too, since the rest of the buffer would hold
                // old or unset bytes. It stops this worker; the others finish their chunks.
                if (!read || *read != length) {
                    unread = true;
                    break;
                }
                for (std::uint64_t p = firstPage; p <= pieceEnd; ++p) {
                    CheckBytes page = buffer.get() + (p - firstPage) * g.pageSize;
                    map.firstWords[p] = checkBe32(page);
                    map.kinds[p] = checkParsePage(page, static_cast<std::uint32_t>(p), g, edges, map.indexColumns[p]);
                }
            }
            if (unread) break;
            double fraction = 0;
            {
                const std::lock_guard guard(lock);
                // The scan accounts for the first 0.9 of the progress; run() reports the rest.
                fraction = 0.9 * static_cast<double>(++finished) / static_cast<double>(chunkCount);
            }
            // Called outside the lock and possibly by several workers at once, so the callback
            // must bear concurrent calls and fractions arriving out of order.
            if (onProgress) onProgress(fraction);
        }
        const std::lock_guard guard(lock);
        failed = failed || unread;
        edgeLists[w] = std::move(edges);
    });
    // After a failed read the map has gaps and must not be walked.
    if (failed) return false;

    map.edgeStart.assign(std::size_t{g.pageCount} + 2, 0);
    for (const auto& list : edgeLists) {
        // Counts go one slot up, so the running sums below turn them into start positions. If page
        // 1 has 2 edges and page 2 has 3, edgeStart[1] is 0, edgeStart[2] is 2 and edgeStart[3] is
        // 5. The extra slot at the end gives the last page an end position too.
        for (const CheckEdge& edge : list) ++map.edgeStart[std::size_t{edge.page} + 1];
    }
    for (std::size_t i = 1; i < map.edgeStart.size(); ++i) map.edgeStart[i] += map.edgeStart[i - 1];
    map.edgeTargets.assign(map.edgeStart.back(), 0);
    map.edgeRuns.assign(map.edgeStart.back(), 0);
    // How many edges of each page have been put in place so far.
    std::vector<std::size_t> placed(std::size_t{g.pageCount} + 1, 0);
    for (const auto& list : edgeLists) {
        for (const CheckEdge& edge : list) {
            const std::size_t at = map.edgeStart[edge.page] + placed[edge.page]++;
            map.edgeTargets[at] = edge.target;
            map.edgeRuns[at] = edge.run;
        }
    }
    return true;
}

// One row of the schema table: its root page and the kind of b-tree that root must hold.
struct CheckSchemaEntry {
    std::int64_t root = 0;
    std::uint8_t family = 0;  // 13 table, 10 index, 0 either (a table stored without row ids)
};

// The schema row of one record (type, name, table name, root page, SQL); nothing when the record
// is malformed.
std::optional<CheckSchemaEntry> checkSchemaRecord(const std::vector<std::uint8_t>& record) {
    // `record` is the whole payload with its overflow part joined on, so here the header may run
    // across what were several pages.
    std::size_t at = 0;
    const auto headerSize = checkVarint(record.data(), at, record.size());
    if (!headerSize || *headerSize > record.size()) return std::nullopt;
    std::vector<std::uint64_t> types;
    while (at < *headerSize) {
        const auto type = checkVarint(record.data(), at, static_cast<std::size_t>(*headerSize));
        if (!type) return std::nullopt;
        types.push_back(*type);
    }
    // The root page is the fourth column, so fewer than four can't be used. A missing SQL column
    // just reads as empty text.
    if (at != *headerSize || types.size() < 4) return std::nullopt;
    auto contentSize = [](std::uint64_t type) -> std::uint64_t {
        static constexpr std::uint64_t fixed[] = {0, 1, 2, 3, 4, 6, 8, 8, 0, 0, 0, 0};
        return type < 12 ? fixed[type] : (type - 12) / 2;
    };
    std::vector<std::uint64_t> offsets;
    std::uint64_t offset = *headerSize;
    for (const std::uint64_t type : types) {
        offsets.push_back(offset);
        offset += contentSize(type);
    }
    // From here on each column is known to lie inside the record, which is why the reads below do
    // no bounds tests of their own.
    if (offset != record.size()) return std::nullopt;
    auto text = [&](std::size_t column) -> std::string {
        // Text has an odd type from 13 up; a NULL, number or blob gives "".
        if (column >= types.size() || types[column] < 13 || types[column] % 2 == 0) return {};
        const auto* start = reinterpret_cast<const char*>(record.data() + offsets[column]);
        return std::string(start, static_cast<std::size_t>(contentSize(types[column])));
    };
    CheckSchemaEntry entry;
    const std::uint64_t rootType = types[3];
    const std::uint64_t rootSize = contentSize(rootType);
    if (rootType >= 1 && rootType <= 6) {
        // Integers are signed and big-endian, so a set top bit fills the value with ones first:
        // the byte 0x05 gives 5, 0xFF gives -1.
        std::uint64_t value = (record[offsets[3]] & 0x80) ? ~std::uint64_t{0} : 0;
        for (std::uint64_t i = 0; i < rootSize; ++i) value = (value << 8) | record[offsets[3] + i];
        entry.root = static_cast<std::int64_t>(value);
    } else if (rootType == 9) {
        // Type 9 is the constant 1 and has no content bytes. NULL and type 8 leave the root at 0,
        // meaning no b-tree, as for a view.
        entry.root = 1;
    }
    const std::string kind = text(0);
    if (kind == "index") {
        entry.family = 10;
    } else if (kind == "table") {
        const std::string sql = platform::asciiLowercased(text(4));
        const auto without = sql.rfind("without");
        // These words might also occur elsewhere in the SQL, for example in a default value, so
        // finding them gives "either" and lets the root page decide, not "index".
        entry.family = without != std::string::npos && sql.find("rowid", without) != std::string::npos ? 0 : 13;
    } else if (entry.root >= 1) {
        return std::nullopt;  // only tables and indexes own b-trees
    }
    return entry;
}

// `p` must be at least 1, or p - 1 wraps; the callers test the range first. The buffer is reused
// between calls.
bool checkReadPage(const platform::RandomAccessFile& file, const CheckGeometry& g, std::uint32_t p, std::vector<std::uint8_t>& page) {
    page.resize(g.pageSize);
    auto read = file.readAt(page.data(), g.pageSize, static_cast<std::int64_t>(std::uint64_t{p - 1} * g.pageSize));
    return read && *read == g.pageSize;
}

// The root pages the schema table names, in the order found.
std::optional<std::vector<CheckSchemaEntry>> checkSchemaRoots(const platform::RandomAccessFile& file, const CheckGeometry& g) {
    // Page 1 is the root of the schema table. An explicit stack replaces recursion, and the pages
    // are read again because the page map keeps no cell contents.
    std::vector<std::uint32_t> stack{1};
    std::vector<bool> visited(std::size_t{g.pageCount} + 1, false);
    std::vector<CheckSchemaEntry> roots;
    std::vector<std::uint8_t> page;
    std::vector<std::uint8_t> overflow;
    const std::size_t varintLimit = std::min(g.pageSize, g.usable);
    while (!stack.empty()) {
        const std::uint32_t p = stack.back();
        stack.pop_back();
        // A page met a second time means a loop or a shared child, and ends the walk with nothing.
        if (!checkInRange(p, g) || visited[p] || !checkReadPage(file, g, p, page)) return std::nullopt;
        visited[p] = true;
        const std::size_t h = p == 1 ? 100 : 0;
        const std::uint8_t t = page[h];
        const std::size_t cells = checkBe16(page.data() + h + 3);
        const std::size_t headerSize = t == 5 ? 12 : 8;
        if (h + headerSize + 2 * cells > g.usable) return std::nullopt;
        if (t == 5) {
            stack.push_back(checkBe32(page.data() + h + 8));
            for (std::size_t i = 0; i < cells; ++i) {
                const std::size_t o = checkBe16(page.data() + h + headerSize + 2 * i);
                if (o + 4 > g.usable) return std::nullopt;
                stack.push_back(checkBe32(page.data() + o));
            }
            continue;
        }
        // The schema is an ordinary table, so only types 5 and 13 may occur in it.
        if (t != 13) return std::nullopt;
        for (std::size_t i = 0; i < cells; ++i) {
            std::size_t o = checkBe16(page.data() + h + headerSize + 2 * i);
            if (o >= g.usable) return std::nullopt;
            const auto payload = checkVarint(page.data(), o, varintLimit);
            // The second varint is the row id, read just to step over it.
            if (!payload || *payload >= 2147483648u || !checkVarint(page.data(), o, varintLimit)) return std::nullopt;
            std::vector<std::uint8_t> record;
            const std::uint64_t maxLocal = g.usable - 35;
            if (*payload <= maxLocal) {
                if (o + *payload > g.usable) return std::nullopt;
                record.assign(page.begin() + static_cast<std::ptrdiff_t>(o), page.begin() + static_cast<std::ptrdiff_t>(o + *payload));
            } else {
                const std::uint64_t local = checkLocalSize(g, *payload, maxLocal);
                if (o + local + 4 > g.usable) return std::nullopt;
                record.assign(page.begin() + static_cast<std::ptrdiff_t>(o), page.begin() + static_cast<std::ptrdiff_t>(o + local));
                std::uint32_t next = checkBe32(page.data() + o + local);
                std::uint64_t chainLength = 0;
                while (record.size() < *payload) {
                    // A link of 0 before the payload is complete is refused here as well.
                    // chainLength gives up on a chain with more links than the file has pages.
                    if (next < 2 || next > g.pageCount || ++chainLength > g.pageCount) return std::nullopt;
                    if (!checkReadPage(file, g, next, overflow)) return std::nullopt;
                    // The first 4 bytes of an overflow page are its link; the last page of a chain
                    // may be only partly filled.
                    const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(*payload - record.size(), g.usable - 4));
                    record.insert(record.end(), overflow.begin() + 4, overflow.begin() + 4 + static_cast<std::ptrdiff_t>(take));
                    next = checkBe32(overflow.data());
                }
            }
            const auto entry = checkSchemaRecord(record);
            if (!entry) return std::nullopt;
            if (entry->root >= 1) {
                // run() narrows the root to 32 bits, where a larger number would turn into that of
                // another page. Whether the page lies in the file is tested in checkWalkTree().
                if (entry->root > 0xFFFFFFFFll) return std::nullopt;
                roots.push_back(*entry);
            }
        }
    }
    return roots;
}

// Walks the b-tree at `root`, which must be of `expectedFamily` (13 table, 10 index, 0 either).
std::optional<std::string> checkWalkTree(std::uint32_t root, std::uint8_t expectedFamily, const CheckGeometry& g,
                                         const CheckPageMap& map, std::vector<std::uint8_t>& usage) {
    if (!checkInRange(root, g)) return "root " + std::to_string(root) + " is out of range";
    // With no family given, the root page decides: setting bit 8 turns the interior types 5 and 2
    // into their leaf types 13 and 10. An unparsed root, kind 0, becomes 8, which the type test in
    // the loop refuses.
    const std::uint8_t family =
        expectedFamily != 0 ? expectedFamily : static_cast<std::uint8_t>((map.kinds[root] & ~checkEmptyPage) | 8);
    // The walk needs no recursion, so a deep chain of pages can't exhaust the call stack, and it
    // ends because a page marked in `usage` is refused the second time.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> stack{{root, 0}};  // page, depth
    std::optional<std::uint32_t> leafDepth;
    std::uint16_t indexColumns = 0;
    while (!stack.empty()) {
        const auto [p, depth] = stack.back();
        stack.pop_back();
        if (!checkInRange(p, g)) return "page " + std::to_string(p) + " is out of range";
        const std::uint8_t type = map.kinds[p] & ~checkEmptyPage;
        if ((type | 8) != (family == 13 ? 13 : 10)) return "page " + std::to_string(p) + " isn't a b-tree page";
        // Only a root may be without cells, as in an empty table.
        if (depth > 0 && (map.kinds[p] & checkEmptyPage) != 0) return "page " + std::to_string(p) + " is empty";
        // `usage` is shared by all trees and the free list, so this also finds a page claimed by
        // two different trees.
        if (usage[p] != 0) return "page " + std::to_string(p) + " is used twice";
        usage[p] = 1;
        if (map.indexColumns[p] != 0) {
            // Column counts were compared within a page by checkParsePage(); this compares them
            // across the pages of one tree.
            if (indexColumns != 0 && indexColumns != map.indexColumns[p]) return "page " + std::to_string(p) + " belongs to another index";
            indexColumns = map.indexColumns[p];
        }
        // Every leaf of a b-tree lies at the same depth.
        if (type == 10 || type == 13) {
            if (leafDepth && *leafDepth != depth) return "page " + std::to_string(p) + " is at another depth";
            leafDepth = depth;
        }
        for (std::size_t e = map.edgeStart[p]; e < map.edgeStart[std::size_t{p} + 1]; ++e) {
            if (map.edgeRuns[e] == 0) {
                stack.emplace_back(map.edgeTargets[e], depth + 1);
                continue;
            }
            // An overflow chain is followed through firstWords without reading the file again, for
            // exactly as many pages as the payload length calls for. Page 1 can't be part of one.
            std::uint32_t q = map.edgeTargets[e];
            for (std::uint32_t i = 0; i < map.edgeRuns[e]; ++i) {
                if (q < 2 || q > g.pageCount) return std::string("an overflow chain leaves the file");
                if (usage[q] != 0) return "page " + std::to_string(q) + " is used twice";
                usage[q] = 1;
                q = map.firstWords[q];
            }
            // SQLite's own check follows a chain to its zero link, so a chain must end there.
            if (q != 0) return std::string("an overflow chain runs on");
        }
    }
    return std::nullopt;
}

std::optional<std::string> checkWalkFreeList(const platform::RandomAccessFile& file, CheckBytes header, const CheckGeometry& g,
                                             std::vector<std::uint8_t>& usage) {
    std::uint64_t found = 0;
    // A trunk page holds the next trunk, a count and then leaf page numbers, 4 bytes each: 4096 /
    // 4 - 2 = 1022 leaves with 4096 usable bytes.
    const std::uint32_t largestLeafCount = g.usable / 4 - 2;
    std::vector<std::uint8_t> trunk;
    // The step reads the next link from the trunk loaded in the body, so that page must be read
    // before the round ends. The usage test ends a list that loops.
    for (std::uint32_t t = checkBe32(header + 32); t != 0; t = checkBe32(trunk.data())) {
        if (t == 1 || t > g.pageCount || usage[t] != 0) return "free list trunk " + std::to_string(t);
        usage[t] = 1;
        ++found;
        if (!checkReadPage(file, g, t, trunk)) return std::string("free list read");
        const std::uint32_t leaves = checkBe32(trunk.data() + 4);
        if (leaves > largestLeafCount) return "free list trunk " + std::to_string(t);
        for (std::uint32_t i = 0; i < leaves; ++i) {
            const std::uint32_t leaf = checkBe32(trunk.data() + 8 + 4 * std::size_t{i});
            // Leaves are marked but not read, as their content has no meaning.
            if (leaf < 2 || leaf > g.pageCount || usage[leaf] != 0) return "free list leaf " + std::to_string(leaf);
            usage[leaf] = 1;
            ++found;
        }
    }
    // The header stores the total of free pages, trunks and leaves together.
    if (found != checkBe32(header + 36)) return std::string("free list count");
    return std::nullopt;
}

}  // namespace

SQLiteFileCheck::Verdict SQLiteFileCheck::run(const platform::RandomAccessFile& file, int workers,
                                              const std::function<void(double)>& onProgress) {
    std::uint8_t header[100];
    auto read = file.readAt(header, sizeof header, 0);
    if (!read || *read != sizeof header || std::memcmp(header, "SQLite format 3\0", 16) != 0) {
        return Verdict::unsupported("not a database");
    }
    CheckGeometry g;
    const std::uint32_t rawPageSize = checkBe16(header + 16);
    // 65536 does not fit in the two-byte field and is stored as 1.
    g.pageSize = rawPageSize == 1 ? 65536 : rawPageSize;
    // This may wrap on a broken header; the test of pageSize against header[20] below refuses that
    // before usable is relied on.
    g.usable = g.pageSize - header[20];
    g.pageCount = checkBe32(header + 28);
    // SQLite refuses page sizes that are not a power of two; so do we.
    const bool powerOfTwo = (g.pageSize & (g.pageSize - 1)) == 0;
    // Also what SQLite itself insists on: file format versions, payload fractions, schema format
    // and text encoding.
    const bool knownFormat = header[18] >= 1 && header[18] <= 2 && header[19] >= 1 && header[19] <= 2 && header[21] == 64 &&
                             header[22] == 32 && header[23] == 32 && checkBe32(header + 44) <= 4 && checkBe32(header + 56) <= 3;
    // The page count in the header is valid only if the number at 92 equals the change counter at
    // 24; otherwise the last writer may not have kept it up to date.
    if (g.pageSize < 512 || !powerOfTwo || g.pageSize < header[20] || g.usable < 480 || g.pageCount == 0 || !knownFormat ||
        checkBe32(header + 92) != checkBe32(header + 24)) {
        return Verdict::unsupported("header");
    }
    // Such files contain pointer-map pages, which no walk here marks and which would therefore be
    // reported as never used.
    if (checkBe32(header + 52) != 0) return Verdict::unsupported("auto-vacuum");
    auto figures = file.figures();
    // The file may be longer than the header says, but not shorter. Pages beyond pageCount are not
    // looked at.
    if (!figures || static_cast<std::uint64_t>(figures->size) < std::uint64_t{g.pageSize} * g.pageCount) {
        return Verdict::unsupported("file size");
    }

    CheckPageMap map;
    // A failed read says nothing about the content, so it does not count as damage.
    if (!checkScanPages(file, g, workers, onProgress, map)) return Verdict::unsupported("read");
    if (onProgress) onProgress(0.95);

    const auto roots = checkSchemaRoots(file, g);
    if (!roots) return Verdict::damaged("schema");
    std::vector<std::uint8_t> usage(std::size_t{g.pageCount} + 1, 0);
    // The schema table does not list itself, so its tree at page 1 is added by hand.
    std::vector<CheckSchemaEntry> trees{{1, 13}};
    trees.insert(trees.end(), roots->begin(), roots->end());
    for (const CheckSchemaEntry& tree : trees) {
        if (auto failure = checkWalkTree(static_cast<std::uint32_t>(tree.root), tree.family, g, map, usage)) {
            return Verdict::damaged(std::move(*failure));
        }
    }
    if (auto failure = checkWalkFreeList(file, header, g, usage)) return Verdict::damaged(std::move(*failure));
    // SQLite leaves the page holding the byte at 1 GiB unused, for its locks. With 4096-byte pages
    // that is 1073741824 / 4096 + 1 = 262145; in a smaller file no page matches.
    const std::uint64_t lockBytePage = 1073741824u / g.pageSize + 1;
    for (std::uint64_t p = 1; p <= g.pageCount; ++p) {
        const std::uint8_t expected = p == lockBytePage ? 0 : 1;
        if (usage[p] == expected) continue;
        // A page that neither a tree nor the free list reaches is damage too, even if its own
        // content parses.
        if (usage[p] == 0) return Verdict::damaged("page " + std::to_string(p) + " is never used");
        return Verdict::damaged("page " + std::to_string(p) + " is used twice");
    }
    if (onProgress) onProgress(1.0);
    return Verdict::sound();
}

}  // namespace sorvi::codingagents
