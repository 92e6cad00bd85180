/*
 * Builds the record of one copy in a duplicate group and derives the key that tells which copies
 * share storage. The key rests on the strongest evidence the record holds: a clone identifier,
 * else the inode, else the path alone. Its prefix keeps keys of different kinds from ever being
 * equal.
 */
#include "core/app-previews/DuplicateFileMember.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <string_view>

#include "platform/Paths.h"

namespace sorvi::apppreviews {

DuplicateFileMember DuplicateFileMember::make(std::string path, std::int64_t byteCount,
                                              std::optional<TimePoint> modificationDate,
                                              std::optional<scan::FileIdentity> fileIdentity,
                                              std::optional<scan::APFSStorageEvidence> storage,
                                              std::optional<std::int64_t> bornAtNanoseconds) {
    DuplicateFileMember member;
    // Copied before the next line moves `path` away; in the other order `id` would not reliably
    // hold the path.
    member.id = path;
    member.path = std::move(path);
    member.byteCount = std::max<std::int64_t>(byteCount, 0);
    member.modificationDate = modificationDate;
    member.fileIdentity = fileIdentity;
    member.storage = storage;
    member.bornAtNanoseconds = bornAtNanoseconds;
    return member;
}

std::string DuplicateFileMember::name() const { return std::string(platform::lastPathComponent(path)); }

namespace {

// `prefix`, then the two numbers in decimal with a colon between them, built in one string.
std::string storageKey(std::string_view prefix, std::uint64_t first, std::uint64_t second) {
    std::string key;
    // Room for two numbers of up to 20 digits and the colon, so the appends below need no second
    // allocation.
    key.reserve(prefix.size() + 41);
    key += prefix;
    std::array<char, 20> digits{};  // the most a 64-bit number takes in decimal
    // The buffer fits every 64-bit value, so the conversion cannot fail and only its end pointer
    // is used; device 5 and inode 42 give "inode:5:42".
    key.append(digits.data(), std::to_chars(digits.data(), digits.data() + digits.size(), first).ptr);
    key += ':';
    key.append(digits.data(), std::to_chars(digits.data(), digits.data() + digits.size(), second).ptr);
    return key;
}

}  // namespace

std::string DuplicateFileMember::storageIdentityKey() const {
    // Tested first because both other keys need the device: a clone identifier without a file
    // identity is not used.
    if (!fileIdentity) {
        return "path:" + path;
    }
    if (!storage || !storage->cloneID) {
        return storageKey("inode:", fileIdentity->device, fileIdentity->inode);
    }
    return storageKey("clone:", fileIdentity->device, *storage->cloneID);
}

}  // namespace sorvi::apppreviews
