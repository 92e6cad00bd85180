/*
 * Runs the sidebar's press-hold-drag and the pop of new icons as a state machine without a timer.
 * A press starts a pending lift, advance() turns it into a drag once the delay is over, further
 * press events move the row, and the release queues the new order for a later report. Time passes
 * only through advance(), so the owner must call it when nextDeadline() falls due and ask again
 * after each input. The drag works on row frames copied at the lift.
 */
#include "app/window/rules/SidebarDragMachine.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace sorvi::window {

SidebarDragMachine::SidebarDragMachine(const SidebarClock& clock, Callbacks callbacks)
    : m_clock(clock), m_callbacks(std::move(callbacks)) {}

void SidebarDragMachine::changed() {
    if (m_callbacks.onChanged) {
        m_callbacks.onChanged();
    }
}

void SidebarDragMachine::setPlugins(std::vector<std::string> ids) {
    if (m_baseline && *m_baseline == ids) {
        return;
    }
    // The first list is just the baseline, so the plugins present at the start do not pop. In
    // later lists, identifiers absent from the previous one do, until advance() removes them after
    // kIconPop.
    const bool first = !m_baseline.has_value();
    std::set<std::string> added;
    if (!first) {
        const std::set<std::string> before(m_baseline->begin(), m_baseline->end());
        for (const auto& id : ids) {
            if (!before.contains(id)) {
                added.insert(id);
            }
        }
    }
    m_baseline = ids;
    m_plugins = std::move(ids);
    if (!added.empty()) {
        m_justInstalled.insert(added.begin(), added.end());
        m_popEnds.push_back({m_clock.now() + kIconPop, std::move(added)});
    }
    if (m_drag) {
        // Compared as sets: a list that is merely reordered keeps the drag, while an added or
        // removed plugin ends it, since the drag's order and frames no longer match the rows.
        const std::set<std::string> dragged(m_drag->order.begin(), m_drag->order.end());
        const std::set<std::string> now(m_plugins.begin(), m_plugins.end());
        if (dragged != now) {
            m_drag.reset();
        }
    }
    changed();
}

void SidebarDragMachine::setRowFrames(RowFrameMap frames) {
    m_rowFrames = std::move(frames);
}

SidebarDragMachine::State SidebarDragMachine::state() const {
    if (m_drag) {
        return m_pressDown ? State::Lifted : State::Settling;
    }
    if (m_pendingLift) {
        return State::WaitingToLift;
    }
    return m_pressMoved ? State::MovedBeforeLift : State::Idle;
}

void SidebarDragMachine::pressChanged(const std::string& id, const PressEvent& event) {
    m_pressDown = true;
    if (m_drag) {
        updateDrag(event);
        return;
    }
    // The first event of a press starts the lift delay. Moving beyond kMoveTolerance before the
    // lift cancels it, and m_pressMoved then keeps the same press from starting another until
    // pressEnded() clears it.
    if (!m_pendingLift && !m_pressMoved) {
        m_pendingLift = std::pair{m_clock.now() + kLiftDelay, id};
        changed();
        return;
    }
    if (std::hypot(event.translationX, event.translationY) > kMoveTolerance) {
        m_pendingLift.reset();
        m_pressMoved = true;
        changed();
    }
}

void SidebarDragMachine::pressEnded() {
    m_pressDown = false;
    m_pendingLift.reset();
    m_pressMoved = false;
    const auto now = m_clock.now();
    // The drag outlives the release: the row goes to its final slot and the new order stays on
    // show until advance() delivers the report after kReportDelay.
    if (m_drag) {
        m_drag->top = settledTop(*m_drag);
        m_reports.push_back({now + kReportDelay, m_drag->order});
        m_releases.push_back(now + kSuppressionRelease);
    } else if (m_suppressSelection) {
        // A drag that an install or removal cancelled: release the suppression as a drop would.
        m_releases.push_back(now + kSuppressionRelease);
    }
    changed();
}

void SidebarDragMachine::liftPlugin(const std::string& id) {
    // A lone row has nowhere to go, and a row without a reported frame has no position to drag
    // from, so neither lifts.
    if (m_plugins.size() < 2) {
        return;
    }
    const auto frame = m_rowFrames.find(id);
    if (frame == m_rowFrames.end()) {
        return;
    }
    m_suppressSelection = true;
    if (m_callbacks.onHaptic) {
        m_callbacks.onHaptic(SidebarHaptic::Generic);
    }
    // Copies the frames and the order, so that rows making room during the drag do not shift the
    // positions it is measured against.
    m_drag = PluginDrag{id, m_rowFrames, m_plugins, frame->second.minY()};
}

void SidebarDragMachine::updateDrag(const PressEvent& event) {
    PluginDrag& drag = *m_drag;
    const auto own = drag.startFrames.find(drag.id);
    if (own == drag.startFrames.end()) {
        return;
    }
    const RowFrame frame = own->second;
    std::vector<std::string> others;
    double lower = frame.minY();
    double upper = frame.maxY();
    for (const auto& id : m_plugins) {
        if (id == drag.id) {
            continue;
        }
        others.push_back(id);
        if (const auto it = drag.startFrames.find(id); it != drag.startFrames.end()) {
            lower = std::min(lower, it->second.minY());
            upper = std::max(upper, it->second.maxY());
        }
    }
    // The limits apply to the row's top edge, hence the row's own height comes off the lower end.
    // Three rows of height 30 at y 0, 34 and 68 span 0 to 98, so the top may range from 0 to 68,
    // plus kOvershoot at either end.
    lower -= kOvershoot;
    upper = upper - frame.height + kOvershoot;
    const double proposed = frame.minY() + (event.locationY - event.startLocationY);
    const double top = std::min(upper, std::max(lower, proposed));
    const double centre = top + 0.5 * frame.height;
    // The new place is the number of other rows whose middle lies above the dragged row's centre.
    // With those rows, dragging the first down by 40 puts its centre at 55; the middles are 49 and
    // 83, so one row is before it and it becomes second.
    std::size_t before = 0;
    for (const auto& id : others) {
        const auto it = drag.startFrames.find(id);
        const double middle = it == drag.startFrames.end() ? 0 : it->second.midY();
        if (middle < centre) {
            ++before;
        }
    }
    std::vector<std::string> order = others;
    order.insert(order.begin() + static_cast<std::ptrdiff_t>(before), drag.id);
    if (order != drag.order && m_callbacks.onHaptic) {
        m_callbacks.onHaptic(SidebarHaptic::Alignment);
    }
    drag.order = std::move(order);
    drag.top = top;
    changed();
}

void SidebarDragMachine::advance() {
    const auto now = m_clock.now();
    bool any = false;
    if (m_pendingLift && m_pendingLift->first <= now) {
        const std::string id = std::move(m_pendingLift->second);
        m_pendingLift.reset();
        liftPlugin(id);
        any = true;
    }
    // Reports and releases run in the order they were scheduled.
    while (!m_reports.empty() && m_reports.front().due <= now) {
        // Taken off the queue before the callback, which may call back into the machine. The drag
        // is reset after it, so a listener that answers at once with setPlugins has its new order
        // in place before the display returns to m_plugins.
        const Report report = std::move(m_reports.front());
        m_reports.erase(m_reports.begin());
        if (m_callbacks.onReorder) {
            m_callbacks.onReorder(report.order);
        }
        m_drag.reset();
        any = true;
    }
    while (!m_releases.empty() && m_releases.front() <= now) {
        m_releases.erase(m_releases.begin());
        m_suppressSelection = false;
        any = true;
    }
    while (!m_popEnds.empty() && m_popEnds.front().due <= now) {
        for (const auto& id : m_popEnds.front().ids) {
            m_justInstalled.erase(id);
        }
        m_popEnds.erase(m_popEnds.begin());
        any = true;
    }
    if (any) {
        changed();
    }
}

std::optional<SidebarClock::Instant> SidebarDragMachine::nextDeadline() const {
    std::optional<SidebarClock::Instant> next;
    // Looking at the front of each queue is enough: entries are appended with a fixed delay from
    // the current time, so the front one is due first.
    const auto consider = [&next](SidebarClock::Instant due) {
        if (!next || due < *next) {
            next = due;
        }
    };
    if (m_pendingLift) {
        consider(m_pendingLift->first);
    }
    if (!m_reports.empty()) {
        consider(m_reports.front().due);
    }
    if (!m_releases.empty()) {
        consider(m_releases.front());
    }
    if (!m_popEnds.empty()) {
        consider(m_popEnds.front().due);
    }
    return next;
}

std::vector<std::string> SidebarDragMachine::displayedOrder() const {
    if (!m_drag) {
        return m_plugins;
    }
    // While the row is dragged or settling, the drag's order is shown, so rows do not jump back
    // before the report.
    std::vector<std::string> shown;
    for (const auto& id : m_drag->order) {
        if (std::find(m_plugins.begin(), m_plugins.end(), id) != m_plugins.end()) {
            shown.push_back(id);
        }
    }
    return shown;
}

// The top of the slot where the dropped row comes to rest: the highest start position plus height
// and kRowSpacing for each row ahead of it. With rows starting at 0 and one row of height 30
// ahead, that is 30 + kRowSpacing. Summing heights keeps it right when rows differ in size.
double SidebarDragMachine::settledTop(const PluginDrag& drag) {
    if (drag.startFrames.empty()) {
        return 0;
    }
    double top = std::numeric_limits<double>::infinity();
    for (const auto& [id, frame] : drag.startFrames) {
        top = std::min(top, frame.minY());
    }
    for (const auto& id : drag.order) {
        if (id == drag.id) {
            break;
        }
        const auto it = drag.startFrames.find(id);
        top += (it == drag.startFrames.end() ? 0 : it->second.height) + kRowSpacing;
    }
    return top;
}

}  // namespace sorvi::window
