#pragma once

// In-memory ports for the Notch Overview coordinator: a screen list the test edits, a manual
// clock whose delayed calls run when the test advances it, and a panel and a tray that record
// what they were asked to show.
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "plugins/notch-overview/NotchPorts.h"

namespace sorvi::notch::testing {

class FakeScreens final : public NotchScreens {
public:
    std::vector<NotchScreen> list;

    std::vector<NotchScreen> screens() const override { return list; }
    void setOnChanged(std::function<void()> handler) override { onChanged = std::move(handler); }
    // Replaces the list and announces the change as the desktop would.
    void change(std::vector<NotchScreen> screens) {
        list = std::move(screens);
        if (onChanged) onChanged();
    }

    std::function<void()> onChanged;
};

class ManualClock final : public NotchTimers {
public:
    struct Entry {
        std::chrono::milliseconds due;
        std::function<void()> action;
        std::shared_ptr<bool> live;
    };

    class Handle final : public NotchTimer {
    public:
        explicit Handle(std::shared_ptr<bool> live) : m_live(std::move(live)) {}
        ~Handle() override { cancel(); }
        void cancel() override { *m_live = false; }

    private:
        std::shared_ptr<bool> m_live;
    };

    std::unique_ptr<NotchTimer> after(std::chrono::milliseconds delay, std::function<void()> action) override {
        auto live = std::make_shared<bool>(true);
        m_entries.push_back({m_now + delay, std::move(action), live});
        return std::make_unique<Handle>(live);
    }

    // Moves the clock on, running every live call that falls due on the way, in time order.
    void advance(std::chrono::milliseconds step) {
        const auto end = m_now + step;
        for (;;) {
            auto next = std::min_element(m_entries.begin(), m_entries.end(), [](const Entry& a, const Entry& b) {
                if (*a.live != *b.live) return *a.live;
                return a.due < b.due;
            });
            if (next == m_entries.end() || !*next->live || next->due > end) break;
            m_now = next->due;
            Entry entry = *next;
            *next->live = false;
            entry.action();
        }
        m_now = end;
        std::erase_if(m_entries, [](const Entry& e) { return !*e.live; });
    }

    [[nodiscard]] int pending() const {
        return static_cast<int>(std::count_if(m_entries.begin(), m_entries.end(), [](const Entry& e) { return *e.live; }));
    }

private:
    std::chrono::milliseconds m_now{0};
    std::vector<Entry> m_entries;
};

class FakePanel final : public NotchPanel {
public:
    std::optional<NotchRect> frame;  // none while removed
    double activeHeight = 0;
    int removals = 0;

    void place(const NotchRect& f, double active) override {
        frame = f;
        activeHeight = active;
    }
    void setActiveHeight(double active) override { activeHeight = active; }
    void remove() override {
        frame.reset();
        ++removals;
    }
};

class FakeTray final : public NotchTray {
public:
    bool available = true;
    bool shown = false;
    int installs = 0;
    int updates = 0;
    NotchTrayContent content;
    std::function<void()> onOpen;

    bool isAvailable() const override { return available; }
    void install(const NotchTrayContent& c) override {
        shown = true;
        ++installs;
        content = c;
    }
    void update(const NotchTrayContent& c) override {
        if (!shown) return;
        ++updates;
        content = c;
    }
    void remove() override { shown = false; }
    void setOnOpenOverview(std::function<void()> action) override { onOpen = std::move(action); }
};

// A built-in screen 1512 wide whose top areas leave a housing `width` x `height` in its middle.
inline NotchScreen notchedScreen(double width, double height, double screenWidth = 1512) {
    NotchScreen screen;
    screen.number = 1;
    screen.builtIn = true;
    screen.frame = {0, 0, screenWidth, 982};
    const double side = (screenWidth - width) / 2;
    screen.topLeftArea = NotchRect{0, 0, side, height};
    screen.topRightArea = NotchRect{side + width, 0, side, height};
    return screen;
}

}  // namespace sorvi::notch::testing
