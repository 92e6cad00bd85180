#pragma once

#include <shared_mutex>

namespace sorvi::codingagents {

// The process-wide gate of the editor's chat database: reads hold it shared, a deletion holds it
// alone (see CursorChatDatabase). Never held across a call back into caller code that may read
// the database again.
struct CursorChatAccessGate {
    CursorChatAccessGate() = delete;
    [[nodiscard]] static std::shared_mutex& mutex();
};

}  // namespace sorvi::codingagents
