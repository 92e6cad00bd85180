#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace sorvi::platform {
class RandomAccessFile;
}

namespace sorvi::codingagents {

// Proves, without SQLite, that a SQLite database file's pages are accounted for: every page
// belongs to exactly one b-tree, overflow chain or the free list (the lock-byte page to none).
// It is the gate before free-list pages are punched out of a live database, so any doubt gives
// Damaged or Unsupported, never Sound; it does not judge the records inside the pages (key order,
// indexes against their tables), which SQLite's integrity check covers.
//
// The file is read through `pread` only (several worker threads at once); nothing is written and
// the descriptor's position is left alone. Blocking; callable from any thread.
class SQLiteFileCheck {
public:
    struct Verdict {
        enum class Kind : std::uint8_t { Sound, Damaged, Unsupported };
        Kind kind = Kind::Unsupported;
        std::string detail;  // what was wrong (English, for logs and tests); empty for Sound

        [[nodiscard]] static Verdict sound() { return {Kind::Sound, {}}; }
        [[nodiscard]] static Verdict damaged(std::string d) { return {Kind::Damaged, std::move(d)}; }
        [[nodiscard]] static Verdict unsupported(std::string d) { return {Kind::Unsupported, std::move(d)}; }
        [[nodiscard]] bool isSound() const noexcept { return kind == Kind::Sound; }

        friend bool operator==(const Verdict&, const Verdict&) = default;
    };

    // Checks the database in `file` with `workers` threads for the page scan (at least 1).
    // `onProgress` (optional) gets 0.9 × chunks done ÷ chunks from the worker threads (calls may
    // overlap and arrive out of order), then 0.95 after the scan and 1.0 before Sound on the
    // calling thread.
    [[nodiscard]] static Verdict run(const platform::RandomAccessFile& file, int workers,
                                     const std::function<void(double)>& onProgress);
};

}  // namespace sorvi::codingagents
