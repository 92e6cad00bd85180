/*
 * Helps tests fix the interface language, wait for asynchronous results and build chat records. A
 * language scope replaces the shared language sources while it lives, and its setter changes what
 * they answer. The waiting helper runs the event loop until a future finishes.
 */
#pragma once

#include <QFuture>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "core/coding-agents/CursorChatConversation.h"
#include "core/scan-model/AppLocalization.h"

namespace sorvi::editorchats::testing {

using codingagents::CursorChatConversation;
using codingagents::CursorChatListing;
using codingagents::CursorChatTime;

// The interface language for one test; the earlier sources come back afterwards.
class LanguageScope {
public:
    explicit LanguageScope(scan::AppLanguagePreference preference = scan::AppLanguagePreference::English)
        : m_saved(scan::AppLocalization::standardSources()),
          m_preference(std::make_shared<std::atomic<scan::AppLanguagePreference>>(preference)) {
        // The source shares ownership of the atomic instead of capturing `this`, so a copy kept
        // elsewhere stays valid and sees later set() calls.
        auto current = m_preference;
        scan::AppLocalization::setStandardSources(
            {[current] { return current->load(); }, [] { return std::vector<std::string>{}; }});
    }
    LanguageScope(const LanguageScope&) = delete;
    LanguageScope& operator=(const LanguageScope&) = delete;
    ~LanguageScope() { scan::AppLocalization::setStandardSources(m_saved); }

    void set(scan::AppLanguagePreference preference) { m_preference->store(preference); }

private:
    scan::LanguageSources m_saved;
    std::shared_ptr<std::atomic<scan::AppLanguagePreference>> m_preference;
};

template <typename T>
T settled(QFuture<T> future, int milliseconds = 30000) {
    // Processes events while waiting, so continuations queued on this thread can finish the
    // future; blocking in result() at once would stall them.
    EXPECT_TRUE(QTest::qWaitFor([&] { return future.isFinished(); }, milliseconds)) << "the future never finished";
    if constexpr (!std::is_void_v<T>) return future.result();
}

inline CursorChatTime secondsAfterEpoch(std::int64_t seconds) { return CursorChatTime(std::chrono::seconds(seconds)); }

inline CursorChatConversation conversation(std::string id, std::optional<CursorChatTime> date,
                                           CursorChatListing listing = CursorChatListing::Current) {
    CursorChatConversation c;
    // Must precede the move of `id`: "a" gives "Title a".
    c.title = "Title " + id;
    c.id = std::move(id);
    c.lastUpdatedAt = date;
    c.listing = listing;
    return c;
}

}  // namespace sorvi::editorchats::testing
