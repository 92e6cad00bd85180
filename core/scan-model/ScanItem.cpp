/*
 * Builds scan items so that their fields agree with each other, whatever the producer handed in.
 * Both constructors and withSource end in the constructor that takes ScanItemFields, which takes
 * over the fields and then runs normalise on them. Contradictions are settled towards caution: a
 * doubtful size becomes unavailable and a doubtful item becomes blocked.
 */
#include "core/scan-model/ScanItem.h"

#include <utility>

#include "platform/Paths.h"

namespace sorvi::scan {
namespace {

ByteMeasurement withoutNegative(ByteMeasurement measurement) {
    const auto value = measurement.value();
    return value && *value < 0 ? ByteMeasurement::unavailable() : measurement;
}

void normalise(ScanItemFields& f) {
    // Comes first, so that the link checks below see a count of 0 as absent and not as a
    // contradiction.
    if (f.hardLinkCount == 0u) {
        f.hardLinkCount.reset();
    }
    f.logicalBytes = withoutNegative(f.logicalBytes);
    f.allocatedBytes = withoutNegative(f.allocatedBytes);

    const ReclaimableBytes r = f.reclaimableBytes;
    const auto value = r.value();
    if (!value || *value < 0) {
        f.reclaimableBytes = ReclaimableBytes::unavailable();
    } else if (const auto links = r.sharedReason() ? r.sharedReason()->expectedLinkCount() : std::nullopt) {
        // Sharing through hard links needs at least two names, so hardLinks(1) contradicts itself.
        if (*links < 2) {
            f.reclaimableBytes = ReclaimableBytes::unavailable();
        } else if (!f.hardLinkCount || *f.hardLinkCount == *links) {
            // An absent count is filled in from the reason: hardLinks(3) without a count sets 3.
            // With a count of 2 the two disagree, and the size is given up.
            f.hardLinkCount = *links;
        } else {
            f.reclaimableBytes = ReclaimableBytes::unavailable();
        }
    } else if (f.hardLinkCount && *f.hardLinkCount >= 2) {
        // Replaces the kind and any other sharing reason: exact(4096) with a count of 2 becomes
        // shared(4096, hardLinks(2)), since removing one name need not free the blocks.
        f.reclaimableBytes =
            ReclaimableBytes::shared(*value, SharedAllocationReason::hardLinks(*f.hardLinkCount));
    }

    if (f.objectIdentity) f.fileIdentity = f.objectIdentity->fileIdentity;

    // Tested before the path's encoding, so a link keeps the symbolicLink rationale even when its
    // path is not valid UTF-8.
    if (f.kind == ScanItemKind::SymbolicLink) {
        f.deletionDisposition = DeletionDisposition::blocked(NonDeletableRationale::SymbolicLink);
        f.risk = DeletionRisk::Protected;
    } else if (f.deletionDisposition.kind() == DeletionDisposition::Kind::Allowed &&
               !platform::isValidUtf8(f.path)) {
        f.deletionDisposition = DeletionDisposition::blocked(NonDeletableRationale::Other);
    }
}

}  // namespace

ScanItem::ScanItem(ScanItemFields fields) : m_f(std::move(fields)) { normalise(m_f); }

ScanItem::ScanItem(ScanItemID id, std::string path, std::optional<FileIdentity> fileIdentity,
                   std::optional<std::uint64_t> hardLinkCount, ByteMeasurement logicalBytes,
                   ByteMeasurement allocatedBytes, ReclaimableBytes reclaimableBytes,
                   DeletionDisposition deletionDisposition, DeletionRisk risk, ScanItemSource source,
                   ScanItemKind kind)
    : ScanItem(ScanItemFields{std::move(id), std::move(path), fileIdentity, hardLinkCount, logicalBytes,
                              allocatedBytes, reclaimableBytes, deletionDisposition, risk, std::move(source),
                              kind, std::nullopt}) {}

ScanItem ScanItem::withSource(ScanItemSource source) const {
    // The copy is normalised a second time, which changes nothing in fields that already agree.
    ScanItemFields copy = m_f;
    copy.source = std::move(source);
    return ScanItem(std::move(copy));
}

bool operator==(const ScanItem& a, const ScanItem& b) {
    const ScanItemFields& x = a.m_f;
    const ScanItemFields& y = b.m_f;
    return x.id == y.id && x.path == y.path && x.fileIdentity == y.fileIdentity &&
           x.hardLinkCount == y.hardLinkCount && x.logicalBytes == y.logicalBytes &&
           x.allocatedBytes == y.allocatedBytes && x.reclaimableBytes == y.reclaimableBytes &&
           x.deletionDisposition == y.deletionDisposition && x.risk == y.risk && x.source == y.source &&
           x.kind == y.kind;
}

bool isStillScannedObject(const ScanItem& scanned, const ObjectIdentity& found) {
    const auto& recorded = scanned.objectIdentity();
    return recorded && isSameObject(*recorded, found);
}

}  // namespace sorvi::scan
