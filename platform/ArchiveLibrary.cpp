/*
 * Looks up libarchive's reading functions by name at run time and hands every caller the same
 * table of pointers. The first call opens the library and fills the table; later calls reuse that
 * outcome, whether it was success or failure.
 */
#include "platform/ArchiveLibrary.h"

#include <optional>

#include "platform/SharedLibrary.h"

namespace sorvi::platform {

Result<const ArchiveCalls*> archiveCalls() {
    static SharedLibrary library("libarchive.so.13");
    // Initialised once even when threads call together. An empty optional is remembered too, so a
    // failed binding is not tried again.
    static const std::optional<ArchiveCalls> calls = []() -> std::optional<ArchiveCalls> {
        ArchiveCalls found;
        // The chain stops at the first name that cannot be bound, and a partly filled table is
        // dropped whole, so callers need not test single pointers for null.
        const bool complete =
            library.bind(found.readNew, "archive_read_new") && library.bind(found.readFree, "archive_read_free") &&
            library.bind(found.supportZip, "archive_read_support_format_zip") &&
            library.bind(found.supportTar, "archive_read_support_format_tar") &&
            library.bind(found.supportGzip, "archive_read_support_filter_gzip") &&
            library.bind(found.supportXz, "archive_read_support_filter_xz") &&
            library.bind(found.supportZstd, "archive_read_support_filter_zstd") &&
            library.bind(found.openFd, "archive_read_open_fd") &&
            library.bind(found.nextHeader, "archive_read_next_header") &&
            library.bind(found.readData, "archive_read_data") && library.bind(found.errorString, "archive_error_string") &&
            library.bind(found.entryPathname, "archive_entry_pathname") &&
            library.bind(found.entryHardlink, "archive_entry_hardlink") &&
            library.bind(found.entrySymlink, "archive_entry_symlink") &&
            library.bind(found.entryFiletype, "archive_entry_filetype") &&
            library.bind(found.entryPerm, "archive_entry_perm");
        if (!complete) return std::nullopt;
        return found;
    }();
    if (!calls) return library.unavailable("libarchive");
    return &*calls;
}

}  // namespace sorvi::platform
