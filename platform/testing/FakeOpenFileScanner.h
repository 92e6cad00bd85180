#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/OpenFileScanner.h"

namespace sorvi::platform::testing {

// Answers with the holders (or the failure) set by the test and records every question.
// Thread-safe.
class FakeOpenFileScanner final : public OpenFileScanner {
public:
    void answer(std::vector<std::int64_t> holders);
    void fail(Error error);

    [[nodiscard]] Result<std::vector<std::int64_t>> holders(const std::vector<std::string>& paths) override;
    // The path lists asked about, in order.
    [[nodiscard]] std::vector<std::vector<std::string>> questions() const;

private:
    mutable std::mutex m_mutex;
    std::optional<Error> m_failure;
    std::vector<std::int64_t> m_holders;
    std::vector<std::vector<std::string>> m_questions;
};

}  // namespace sorvi::platform::testing
