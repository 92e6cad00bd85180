/*
 * Records requests to trash items and keeps a list of what was trashed, with or without moving
 * anything on disk. Both ways in log the path first and then look for an injected failure; an item
 * joins the list only when everything after that succeeded. With a holding folder the item is
 * renamed into it under a numbered name, and restoring finds it by that name and renames it back.
 * One mutex is held through each call, file system work included.
 */
#include "platform/testing/FakeTrash.h"

#include <cerrno>
#include <cstdio>

#include <sys/stat.h>

#include "platform/Paths.h"

namespace sorvi::testing {

using platform::Error;
using platform::Result;
using platform::Status;
using platform::TrashedItem;

void FakeTrash::failPath(const std::string& path, Error error) {
    const std::lock_guard lock(m_mutex);
    m_failures.insert_or_assign(path, std::move(error));
}

Result<TrashedItem> FakeTrash::moveToTrash(std::string_view path, std::optional<platform::TrashExpectedIdentity> expected) {
    const std::lock_guard lock(m_mutex);
    const std::string given(path);
    m_requested.push_back(given);
    // Matched on the exact string given, so "/a/b" and "/a/b/" are different keys. A match returns
    // before the disk is touched.
    if (const auto failure = m_failures.find(given); failure != m_failures.end()) return failure->second;

    struct stat st {};
    // lstat does not follow links, so a symbolic link is identified as itself and not as its
    // target.
    if (::lstat(given.c_str(), &st) != 0) return Error::fromErrno(errno, "lstat", given);
    // An inode number is unique only within its device, so both must match. Without an expected
    // identity, whatever is at the path is taken.
    if (expected && (expected->device != static_cast<std::uint64_t>(st.st_dev) ||
                     expected->inode != static_cast<std::uint64_t>(st.st_ino))) {
        return Error{ESTALE, "trash", given, "the item was replaced since it was checked"};
    }
    TrashedItem item;
    item.trashRoot = m_holdingFolder;
    // The number is the list's size plus one: with two items listed, a last component "a.txt"
    // becomes "3-a.txt".
    item.name = std::to_string(m_items.size() + 1) + "-" + platform::lastComponent(given);
    item.originalPath = given;
    item.device = static_cast<std::uint64_t>(st.st_dev);
    item.inode = static_cast<std::uint64_t>(st.st_ino);
    if (!m_holdingFolder.empty()) {
        const std::string target = m_holdingFolder + "/" + item.name;
        if (std::rename(given.c_str(), target.c_str()) != 0) return Error::fromErrno(errno, "rename", given);
    }
    m_items.push_back(item);
    return item;
}

Result<TrashedItem> FakeTrash::moveEntryToTrash(int parentFd, std::string_view name, const platform::FileStamp& expected,
                                                std::string_view originalPath) {
    const std::lock_guard lock(m_mutex);
    const std::string given(originalPath);
    m_requested.push_back(given);
    if (const auto failure = m_failures.find(given); failure != m_failures.end()) return failure->second;
    TrashedItem item;
    item.trashRoot = m_holdingFolder;
    item.name = std::to_string(m_items.size() + 1) + "-" + std::string(name);
    item.originalPath = given;
    item.device = expected.device;
    item.inode = expected.inode;
    if (!m_holdingFolder.empty()) {
        auto holding = platform::SafeFs::openRoot(m_holdingFolder);
        if (!holding) return holding.error();
        // The entry is addressed by folder descriptor and name; originalPath serves only for the
        // log, the failure lookup, the record and error text.
        if (auto moved = platform::SafeFs::move(parentFd, name, expected, holding->get(), item.name); !moved) {
            return moved.error();
        }
    } else if (auto current = platform::SafeFs::statEntry(parentFd, name); !current || !(current.value() == expected)) {
        // Nothing moves without a holding folder, but the entry is still compared with the
        // expected stamp. A stat that fails gives the same ESTALE as a stamp that differs.
        return Error{ESTALE, "trash", given, "the item changed since it was checked"};
    }
    m_items.push_back(item);
    return item;
}

Result<std::vector<TrashedItem>> FakeTrash::list(const std::vector<std::string>&) {
    const std::lock_guard lock(m_mutex);
    return m_items;
}

Status FakeTrash::restore(const TrashedItem& item) {
    const std::lock_guard lock(m_mutex);
    for (auto it = m_items.begin(); it != m_items.end(); ++it) {
        if (it->name != item.name) continue;
        if (!m_holdingFolder.empty()) {
            const std::string source = m_holdingFolder + "/" + item.name;
            if (std::rename(source.c_str(), item.originalPath.c_str()) != 0) {
                return Error::fromErrno(errno, "rename", item.originalPath);
            }
        }
        // Erased only after the rename succeeded, so an item that could not be put back stays
        // listed. Erasing invalidates the iterator, hence the return right after it.
        m_items.erase(it);
        return {};
    }
    return Error::fromErrno(ENOENT, "restore", item.name);
}

std::vector<std::string> FakeTrash::requestedPaths() const {
    const std::lock_guard lock(m_mutex);
    return m_requested;
}

}  // namespace sorvi::testing
