#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/app-previews/DuplicateFileSnapshot.h"

namespace sorvi::apppreviews {

// A digest of a file that stayed equal to its snapshot while it was read.
struct DuplicateHashEvidence {
    DuplicateFileSnapshot snapshot;
    std::string digest;  // 64 lower-case hexadecimal digits
    std::int64_t contentBytesRead = 0;

    friend bool operator==(const DuplicateHashEvidence&, const DuplicateHashEvidence&) = default;
};

// The outcome of reading one file for a digest: evidence, `Changed` (the file is no longer the
// snapshot's, or could not be opened) or `Unreadable` (reading or positioning failed). A failed
// attempt carries no partial digest.
class DuplicateHashAttempt {
public:
    enum class Outcome { Evidence, Changed, Unreadable };

    [[nodiscard]] static DuplicateHashAttempt withEvidence(DuplicateHashEvidence evidence) {
        return DuplicateHashAttempt(Outcome::Evidence, std::move(evidence));
    }
    [[nodiscard]] static DuplicateHashAttempt changed() { return DuplicateHashAttempt(Outcome::Changed, std::nullopt); }
    [[nodiscard]] static DuplicateHashAttempt unreadable() {
        return DuplicateHashAttempt(Outcome::Unreadable, std::nullopt);
    }

    [[nodiscard]] Outcome outcome() const noexcept { return m_outcome; }
    // Present exactly for Outcome::Evidence.
    [[nodiscard]] const std::optional<DuplicateHashEvidence>& evidence() const noexcept { return m_evidence; }

    friend bool operator==(const DuplicateHashAttempt&, const DuplicateHashAttempt&) = default;

private:
    DuplicateHashAttempt(Outcome outcome, std::optional<DuplicateHashEvidence> evidence)
        : m_outcome(outcome), m_evidence(std::move(evidence)) {}

    Outcome m_outcome;
    std::optional<DuplicateHashEvidence> m_evidence;
};

}  // namespace sorvi::apppreviews
