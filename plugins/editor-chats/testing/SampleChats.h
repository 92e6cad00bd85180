#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "plugins/editor-chats/CursorChatsAccess.h"

namespace sorvi::editorchats::samples {

// A chat database in memory for the sheet's snapshot tool and Qt Quick tests: a dozen
// conversations of a Linux home, their sizes and messages, and gates that hold a read or a
// deletion where a picture or a test wants it. Every call is thread-safe; nothing touches a file.
class SampleChatsDatabase : public std::enable_shared_from_this<SampleChatsDatabase> {
public:
    // The conversations are dated back from `now`; the database lies where the editor keeps it
    // in `home` (nothing is there: the path only names it).
    explicit SampleChatsDatabase(CursorChatTime now, std::string home = "/home/ann");

    [[nodiscard]] const std::string& database() const noexcept { return m_database; }

    [[nodiscard]] std::shared_ptr<const CursorChatsAccess> access();
    // The model's inputs: the sample access, records in `storage`, free space and the editor as set below.
    [[nodiscard]] CursorChatsInputs inputs(const std::string& storage);

    // The list is read only once released (the sheet stays in its loading state until then).
    void holdOverview(bool hold);
    // Measuring reports `fraction` and waits until released or stopped.
    void holdSizesAt(std::optional<double> fraction);
    // A deletion reports its stages one by one, the first at once and each further one after an
    // `advance()` (counted from the hold, so advancing before the run starts counts too); the run
    // finishes on the advance after the last stage. Without the hold it runs straight through.
    void holdDeletion(bool hold);
    void advance();
    // How many stages the running deletion has reported.
    [[nodiscard]] int reportedStages() const;

    std::atomic<bool> cursorRunning{false};
    // The list cannot be read (the sheet shows its failure state).
    std::atomic<bool> failOverview{false};
    std::atomic<std::int64_t> availableBytes{std::int64_t{40} * 1000 * 1000 * 1000};

    // The ids of the sample conversations, newest first.
    [[nodiscard]] std::vector<std::string> ids() const;

private:
    std::string m_home;
    std::string m_database;
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    CursorChatOverview m_overview;
    CursorChatSizes m_sizes;
    bool m_holdOverview = false;
    std::optional<double> m_holdSizesAt;
    bool m_holdDeletion = false;
    int m_allowedStage = 0;
    int m_reportedStages = 0;
};

}  // namespace sorvi::editorchats::samples
