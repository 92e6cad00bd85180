#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/scan-model/ByteMeasurement.h"
#include "core/scan-model/DeletionDisposition.h"
#include "core/scan-model/FileIdentity.h"
#include "core/scan-model/ObjectIdentity.h"
#include "core/scan-model/RawValue.h"
#include "core/scan-model/ReclaimableBytes.h"
#include "core/scan-model/ScanItemID.h"
#include "core/scan-model/ScanItemKind.h"
#include "core/scan-model/ScanItemSource.h"

namespace sorvi::scan {

// The fields of a scan item as a producer hands them in, before normalisation. Meant for
// designated initialisers: ScanItem({.id = …, .path = …, .kind = ScanItemKind::File}).
struct ScanItemFields {
    ScanItemID id{};
    std::string path{};
    std::optional<FileIdentity> fileIdentity{};
    std::optional<std::uint64_t> hardLinkCount{};
    ByteMeasurement logicalBytes{};
    ByteMeasurement allocatedBytes{};
    ReclaimableBytes reclaimableBytes{};
    DeletionDisposition deletionDisposition{};
    DeletionRisk risk = DeletionRisk::Review;
    ScanItemSource source{};
    ScanItemKind kind = ScanItemKind::Other;
    // What identified the object when it was seen, for the check right before its removal that
    // it is still that object (see isStillScannedObject). Its device and inode are the item's
    // fileIdentity. Nothing when the producer read no times.
    std::optional<ObjectIdentity> objectIdentity{};
};

// One file-system object found by a scan. Immutable; every instance satisfies these
// invariants, however it was made (constructor, withSource, merge, JSON):
//  1. hardLinkCount is absent or at least 1;
//  2. logicalBytes and allocatedBytes never carry a negative value;
//  3. reclaimableBytes never carries a negative value;
//  4. with hardLinkCount >= 2, reclaimableBytes is unavailable or shared(hardLinks(hardLinkCount));
//  5. shared(hardLinks(n)) always has n >= 2 and n == hardLinkCount;
//  6. a symbolic link is blocked (symbolicLink) with risk protected;
//  7. an item whose path is not valid UTF-8 is never allowed for removal: an allowed
//     disposition becomes blocked(other). Such a path cannot be written into a plan without
//     loss, so it is counted but never offered;
//  8. with an objectIdentity, fileIdentity is that identity's device and inode.
// The objectIdentity is a witness of the object, not part of what the item says: equality and
// the JSON form leave it out (an item read from JSON has none).
// `path` is kept byte for byte and is not standardised here.
class ScanItem {
public:
    explicit ScanItem(ScanItemFields fields);
    ScanItem(ScanItemID id, std::string path, std::optional<FileIdentity> fileIdentity,
             std::optional<std::uint64_t> hardLinkCount, ByteMeasurement logicalBytes,
             ByteMeasurement allocatedBytes, ReclaimableBytes reclaimableBytes,
             DeletionDisposition deletionDisposition, DeletionRisk risk, ScanItemSource source, ScanItemKind kind);

    [[nodiscard]] const ScanItemID& id() const noexcept { return m_f.id; }
    [[nodiscard]] const std::string& path() const noexcept { return m_f.path; }
    [[nodiscard]] const std::optional<FileIdentity>& fileIdentity() const noexcept { return m_f.fileIdentity; }
    [[nodiscard]] std::optional<std::uint64_t> hardLinkCount() const noexcept { return m_f.hardLinkCount; }
    [[nodiscard]] const ByteMeasurement& logicalBytes() const noexcept { return m_f.logicalBytes; }
    [[nodiscard]] const ByteMeasurement& allocatedBytes() const noexcept { return m_f.allocatedBytes; }
    [[nodiscard]] const ReclaimableBytes& reclaimableBytes() const noexcept { return m_f.reclaimableBytes; }
    [[nodiscard]] const DeletionDisposition& deletionDisposition() const noexcept { return m_f.deletionDisposition; }
    [[nodiscard]] DeletionRisk risk() const noexcept { return m_f.risk; }
    [[nodiscard]] const ScanItemSource& source() const noexcept { return m_f.source; }
    [[nodiscard]] ScanItemKind kind() const noexcept { return m_f.kind; }
    [[nodiscard]] const std::optional<ObjectIdentity>& objectIdentity() const noexcept { return m_f.objectIdentity; }

    // All the fields, normalised: a starting point for a changed copy
    // (`auto f = item.fields(); f.risk = …; ScanItem(f)`).
    [[nodiscard]] const ScanItemFields& fields() const noexcept { return m_f; }

    // A copy with `source` replaced; the identifier is kept as it is (not recomputed).
    [[nodiscard]] ScanItem withSource(ScanItemSource source) const;

    friend bool operator==(const ScanItem& a, const ScanItem& b);

private:
    ScanItemFields m_f;
};

// Whether `found`, the identity of what lies at the item's path now, is still the object the
// scan saw there: isSameObject with the scan's objectIdentity. An item without one (a producer
// that read no times, or an item read from JSON) is never confirmed, whatever device and inode
// it records: a file system gives a freed inode number to the next file at once, so they alone
// never tell the scanned object from another that took its place.
[[nodiscard]] bool isStillScannedObject(const ScanItem& scanned, const ObjectIdentity& found);

}  // namespace sorvi::scan
