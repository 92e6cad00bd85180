#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace sorvi::window {

// The time source of the sidebar's delayed steps. Injected so that tests step time by hand.
class SidebarClock {
public:
    using Instant = std::chrono::steady_clock::time_point;
    virtual ~SidebarClock() = default;
    [[nodiscard]] virtual Instant now() const = 0;
};

// A row's rectangle in the plugin list's own coordinates (points).
struct RowFrame {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    [[nodiscard]] double minY() const { return y; }
    [[nodiscard]] double maxY() const { return y + height; }
    [[nodiscard]] double midY() const { return y + height / 2; }
    friend bool operator==(const RowFrame&, const RowFrame&) = default;
};

using RowFrameMap = std::map<std::string, RowFrame, std::less<>>;

// The drag in progress: which plugin, the row frames at the lift (every later step uses these,
// never the rows' animated positions), the order the list shows now and the lifted copy's top.
struct PluginDrag {
    std::string id;
    RowFrameMap startFrames;
    std::vector<std::string> order;
    double top = 0;
    friend bool operator==(const PluginDrag&, const PluginDrag&) = default;
};

// One pointer event of a press on a plugin row, in the list's coordinates.
struct PressEvent {
    double locationY = 0;
    double startLocationY = 0;
    double translationX = 0;  // current minus start
    double translationY = 0;
};

enum class SidebarHaptic { Generic, Alignment };

// Press-hold-drag reordering of the sidebar's plugin rows, and the icon pop of newly installed
// plugins. A press held 0.3 s without moving more than 6 points lifts the row; dragging it
// changes the shown order; 0.22 s after the press ends the order is reported, and selection by
// plugin rows stays suppressed from the lift until 0.3 s after the press ends.
//
// The suppression is released after every press end that finds it set, also when an install or
// removal cancelled the drag while the press was down (otherwise plugin rows would stay unable
// to change the page until some later drag completed).
//
// Delayed steps are due times checked by `advance()`: the owner calls it at `nextDeadline()`.
// Not thread-safe; one machine per sidebar, used on one thread.
class SidebarDragMachine {
public:
    enum class State { Idle, WaitingToLift, MovedBeforeLift, Lifted, Settling };

    static constexpr std::chrono::milliseconds kLiftDelay{300};
    static constexpr std::chrono::milliseconds kReportDelay{220};
    static constexpr std::chrono::milliseconds kSuppressionRelease{300};
    static constexpr std::chrono::milliseconds kIconPop{350};
    static constexpr double kMoveTolerance = 6;
    static constexpr double kOvershoot = 6;
    static constexpr double kRowSpacing = 4;

    struct Callbacks {
        std::function<void(const std::vector<std::string>&)> onReorder;  // the full new order
        std::function<void(SidebarHaptic)> onHaptic;
        std::function<void()> onChanged;  // any observable state changed
    };

    SidebarDragMachine(const SidebarClock& clock, Callbacks callbacks);

    // The identifiers of the page plugins in installed order. The first call sets the baseline;
    // later changes mark added plugins as just installed and cancel a drag whose plugins differ.
    void setPlugins(std::vector<std::string> ids);
    void setRowFrames(RowFrameMap frames);
    void pressChanged(const std::string& id, const PressEvent& event);
    void pressEnded();
    // Runs every delayed step that is due now.
    void advance();

    [[nodiscard]] std::optional<SidebarClock::Instant> nextDeadline() const;
    [[nodiscard]] State state() const;
    [[nodiscard]] const std::optional<PluginDrag>& drag() const { return m_drag; }
    [[nodiscard]] bool suppressSelection() const { return m_suppressSelection; }
    [[nodiscard]] const std::set<std::string>& justInstalled() const { return m_justInstalled; }
    // The plugins as the list shows them: the drag's order while one exists, else installed order.
    [[nodiscard]] std::vector<std::string> displayedOrder() const;
    [[nodiscard]] const std::vector<std::string>& plugins() const { return m_plugins; }

    // The top of the dragged plugin's slot in the drag's order.
    [[nodiscard]] static double settledTop(const PluginDrag& drag);

private:
    struct Report {
        SidebarClock::Instant due;
        std::vector<std::string> order;
    };
    struct PopEnd {
        SidebarClock::Instant due;
        std::set<std::string> ids;
    };

    void liftPlugin(const std::string& id);
    void updateDrag(const PressEvent& event);
    void changed();

    const SidebarClock& m_clock;
    Callbacks m_callbacks;
    std::optional<std::vector<std::string>> m_baseline;
    std::vector<std::string> m_plugins;
    RowFrameMap m_rowFrames;
    std::optional<PluginDrag> m_drag;
    std::optional<std::pair<SidebarClock::Instant, std::string>> m_pendingLift;
    bool m_pressMoved = false;
    bool m_pressDown = false;
    bool m_suppressSelection = false;
    std::vector<Report> m_reports;
    std::vector<SidebarClock::Instant> m_releases;
    std::set<std::string> m_justInstalled;
    std::vector<PopEnd> m_popEnds;
};

}  // namespace sorvi::window
