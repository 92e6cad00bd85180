#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "plugins/notch-overview/NotchLayout.h"
#include "plugins/notch-overview/NotchTrayContent.h"

namespace sorvi::notch {

// What the coordinator needs of the desktop, one interface per concern, so that it runs over
// doubles in tests. Every call is made on the main thread.

// The screen list and its changes.
class NotchScreens {
public:
    virtual ~NotchScreens() = default;
    [[nodiscard]] virtual std::vector<NotchScreen> screens() const = 0;
    // Called (on the main thread) after the screen configuration changed; nothing ends watching.
    virtual void setOnChanged(std::function<void()> handler) = 0;
};

// A pending call; destroying or cancelling it means it never runs.
class NotchTimer {
public:
    virtual ~NotchTimer() = default;
    virtual void cancel() = 0;
};

// Delayed calls on the main thread.
class NotchTimers {
public:
    virtual ~NotchTimers() = default;
    [[nodiscard]] virtual std::unique_ptr<NotchTimer> after(std::chrono::milliseconds delay,
                                                            std::function<void()> action) = 0;
};

// The window around the camera housing. It is made on the first place() and reused until
// remove(); the part that takes clicks is the top `activeHeight` of it.
class NotchPanel {
public:
    virtual ~NotchPanel() = default;
    virtual void place(const NotchRect& frame, double activeHeight) = 0;
    // The part that takes clicks changes at once, also while the frame waits for a delayed resize.
    virtual void setActiveHeight(double activeHeight) = 0;
    virtual void remove() = 0;
};

// The item in the desktop's system tray.
class NotchTray {
public:
    virtual ~NotchTray() = default;
    // Whether the desktop offers a tray now (asked again on every refresh).
    [[nodiscard]] virtual bool isAvailable() const = 0;
    // Shows the item (one at most) with this content.
    virtual void install(const NotchTrayContent& content) = 0;
    // Rewrites a shown item in place; nothing while none is shown.
    virtual void update(const NotchTrayContent& content) = 0;
    virtual void remove() = 0;
    // Called when the item's "Open Overview" is chosen.
    virtual void setOnOpenOverview(std::function<void()> action) = 0;
};

struct NotchPorts {
    std::shared_ptr<NotchScreens> screens;
    std::shared_ptr<NotchTimers> timers;
    std::shared_ptr<NotchPanel> panel;
    std::shared_ptr<NotchTray> tray;
    // The accessibility setting that switches decorative motion off, read when a collapse starts.
    std::function<bool()> reduceMotion;
    // The interface language, read at each text update.
    std::function<scan::AppResolvedLanguage()> language;
    // The home folder: its volume is the snapshot's disk.
    std::string home;
};

}  // namespace sorvi::notch
