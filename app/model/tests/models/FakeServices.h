/*
 * Scripted test doubles for the model's services: a test sets what a service answers, then reads
 * back what it was asked. The collector guards its state with one mutex because collections run on
 * a pool thread while the test pushes, holds and releases; the notifier, clipboard and clock have
 * no locking.
 */
#pragma once

#include <QString>

#include <atomic>
#include <condition_variable>
#include <chrono>
#include <deque>
#include <mutex>
#include <vector>

#include "app/model/models/AppModelServices.h"
#include "platform/testing/FakeSettingsStore.h"
#include "app/testing/BuiltInPlugins.h"

namespace sorvi::appmodel::testing {

// Hands out prepared collections in order (the last one repeats) and counts the calls.
class FakeStatusCollector final : public StatusCollector {
public:
    StatusCollection collect() override {
        std::unique_lock lock(m_mutex);
        ++m_calls;
        m_changed.notify_all();
        // The call is already counted, and waiting gives up the mutex, so a test can see calls()
        // rise, push a collection and then release() it into this same call.
        m_changed.wait(lock, [this] { return !m_held; });
        // The last collection stays queued: after A and B, calls return A, B, B; pushing C then
        // yields B once more before C.
        if (m_queue.size() > 1) {
            StatusCollection next = m_queue.front();
            m_queue.pop_front();
            return next;
        }
        return m_queue.empty() ? StatusCollection{} : m_queue.front();
    }
    void push(StatusCollection collection) {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(collection));
    }
    int calls() const {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }
    // While held, collections wait (on their pool thread) until release().
    void hold() {
        std::lock_guard lock(m_mutex);
        m_held = true;
    }
    void release() {
        std::lock_guard lock(m_mutex);
        m_held = false;
        m_changed.notify_all();
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_held = false;
    std::deque<StatusCollection> m_queue;
    int m_calls = 0;
};

class FakeNotifier final : public DesktopNotifier {
public:
    Permission answer = Permission::Allowed;
    std::vector<QString> posted;
    int removed = 0;
    // Answers before returning, so the callback runs inside the caller's own call.
    void queryPermission(std::function<void(Permission)> done) override { done(answer); }
    void post(const QString& title, const QString& body) override { posted.push_back(title + "|" + body); }
    void removeDelivered() override { ++removed; }
};

class FakeClipboard final : public ClipboardWriter {
public:
    QString text;
    void setText(const QString& t) override { text = t; }
};

// A settable clock.
struct FakeClock {
    std::chrono::system_clock::time_point now = std::chrono::system_clock::time_point(std::chrono::seconds(1'800'000'000));
};

}  // namespace sorvi::appmodel::testing
