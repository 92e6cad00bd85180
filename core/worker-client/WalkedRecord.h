#pragma once

#include <cstdint>
#include <optional>

#include <nlohmann/json_fwd.hpp>

#include "core/scan-model/FileIdentity.h"

namespace sorvi::platform::json {
class Reader;
}  // namespace sorvi::platform::json

// The record of the object a walk read, as every worker payload and index record carries it:
// "device" (the full 64-bit st_dev), "inode" and "mount" (the mount id the walk read it
// through). Every reader of a payload or record reads it here, by one rule.
namespace sorvi::workerclient {

// The members as found (nothing: absent or null).
struct WalkedRecordMembers {
    std::optional<std::uint64_t> device;
    std::optional<std::uint64_t> inode;
    std::optional<std::uint64_t> mount;

    // The one rule: the object is known only when both "device" and "inode" are there (else
    // {0, 0}: not read); the mount as found. A record without "mount" was written before walks
    // recorded it: it still shows the object, but no object found later is taken for it
    // (scan::identitySinceWalk).
    [[nodiscard]] scan::WalkedIdentity identity() const;
};

// The walked record of a parsed object.
[[nodiscard]] scan::WalkedIdentity readWalkedIdentity(const platform::json::Reader& object);

// Writes the record into `object`: "device", "inode" and "mount" when known, nothing otherwise.
void writeWalkedIdentity(nlohmann::ordered_json& object, const scan::WalkedIdentity& walked);

}  // namespace sorvi::workerclient
