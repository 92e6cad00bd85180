#pragma once

#include <archive.h>
#include <archive_entry.h>

#include "platform/Result.h"

// libarchive's reading functions, from the library opened the first time an archive is read
// (see SharedLibrary): the archive reader and the compression and XML libraries it links are
// not mapped at every start of the application. Include only where archives are read.
namespace sorvi::platform {

struct ArchiveCalls {
    decltype(&archive_read_new) readNew = nullptr;
    decltype(&archive_read_free) readFree = nullptr;
    decltype(&archive_read_support_format_zip) supportZip = nullptr;
    decltype(&archive_read_support_format_tar) supportTar = nullptr;
    decltype(&archive_read_support_filter_gzip) supportGzip = nullptr;
    decltype(&archive_read_support_filter_xz) supportXz = nullptr;
    decltype(&archive_read_support_filter_zstd) supportZstd = nullptr;
    decltype(&archive_read_open_fd) openFd = nullptr;
    decltype(&archive_read_next_header) nextHeader = nullptr;
    decltype(&archive_read_data) readData = nullptr;
    decltype(&archive_error_string) errorString = nullptr;
    decltype(&archive_entry_pathname) entryPathname = nullptr;
    decltype(&archive_entry_hardlink) entryHardlink = nullptr;
    decltype(&archive_entry_symlink) entrySymlink = nullptr;
    decltype(&archive_entry_filetype) entryFiletype = nullptr;
    decltype(&archive_entry_perm) entryPerm = nullptr;
};

// The functions, or why libarchive could not be opened (code ENOSYS, operation "libarchive").
[[nodiscard]] Result<const ArchiveCalls*> archiveCalls();

}  // namespace sorvi::platform
