/*
 * Connects the sidebar's drag rules to Qt: press events, row frames and the plugin list go into
 * SidebarDragMachine, its callbacks come back as signals, and the getters read its state on
 * demand. The machine keeps deadlines but has no timer, so setPluginIds, pressChanged and
 * pressEnded also call schedule(), which aims one single-shot timer at the next deadline. The
 * timeout runs advance() and schedules again, until no deadline is left.
 */
#include "app/window/qml/SidebarController.h"

#include <algorithm>
#include <chrono>

#include "app/window/rules/ShellNavigation.h"
#include "app/window/rules/SidebarDragMachine.h"

namespace sorvi::window {

namespace {

class SteadySidebarClock final : public SidebarClock {
public:
    [[nodiscard]] Instant now() const override { return std::chrono::steady_clock::now(); }
};

std::vector<std::string> toStdIds(const QStringList& ids) {
    std::vector<std::string> out;
    out.reserve(static_cast<std::size_t>(ids.size()));
    for (const auto& id : ids) {
        out.push_back(id.toStdString());
    }
    return out;
}

QStringList toQtIds(const std::vector<std::string>& ids) {
    QStringList out;
    for (const auto& id : ids) {
        out << QString::fromStdString(id);
    }
    return out;
}

}  // namespace

SidebarController::SidebarController(QObject* parent)
    : QObject(parent), m_clock(std::make_unique<SteadySidebarClock>()) {
    // The clock is built before the machine, which keeps a reference to it. The member order in
    // the header destroys the machine first, for the same reason.
    m_machine = std::make_unique<SidebarDragMachine>(
        *m_clock, SidebarDragMachine::Callbacks{
                      [this](const std::vector<std::string>& order) { Q_EMIT reorderRequested(toQtIds(order)); },
                      [this](SidebarHaptic haptic) {
                          // The Alignment haptic, which the machine sends when the dragged row
                          // changes place, gives no signal; only the lift does.
                          if (haptic == SidebarHaptic::Generic) {
                              Q_EMIT lifted();
                          }
                      },
                      [this] { Q_EMIT stateChanged(); }});
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_machine->advance();
        schedule();
    });
}

SidebarController::~SidebarController() = default;

void SidebarController::schedule() {
    const auto next = m_machine->nextDeadline();
    if (!next) {
        m_timer.stop();
        return;
    }
    // Rounded up so that the timer does not aim short of the deadline and find nothing due: 0.4 ms
    // left gives 1 ms. A deadline 3 ms past gives -3, which is raised to 0.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*next - m_clock->now());
    m_timer.start(static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, wait.count())));
}

void SidebarController::setPluginIds(const QStringList& ids) {
    // An empty first list equals the initial m_pluginIds but must still reach the machine as its
    // baseline; otherwise the plugins that follow would count as the first list and not as newly
    // installed.
    if (ids == m_pluginIds && !m_machine->plugins().empty()) {
        return;
    }
    m_pluginIds = ids;
    m_machine->setPlugins(toStdIds(ids));
    schedule();
    Q_EMIT pluginIdsChanged();
    Q_EMIT stateChanged();
}

QStringList SidebarController::displayedIds() const {
    return toQtIds(m_machine->displayedOrder());
}

bool SidebarController::dragging() const {
    return m_machine->drag().has_value();
}

QString SidebarController::dragId() const {
    return m_machine->drag() ? QString::fromStdString(m_machine->drag()->id) : QString();
}

double SidebarController::liftedTop() const {
    return m_machine->drag() ? m_machine->drag()->top : 0;
}

namespace {

// The lifted row's frame as it was at the lift, so its x, width and height stay steady while rows
// report new frames. Null without a drag. The pointer leads into the machine's drag and must not
// be kept past the next change to it.
const RowFrame* liftedFrame(const SidebarDragMachine& machine) {
    const auto& drag = machine.drag();
    if (!drag) {
        return nullptr;
    }
    const auto it = drag->startFrames.find(drag->id);
    return it == drag->startFrames.end() ? nullptr : &it->second;
}

}  // namespace

double SidebarController::liftedX() const {
    const RowFrame* frame = liftedFrame(*m_machine);
    return frame ? frame->x : 0;
}

double SidebarController::liftedWidth() const {
    const RowFrame* frame = liftedFrame(*m_machine);
    return frame ? frame->width : 0;
}

double SidebarController::liftedHeight() const {
    const RowFrame* frame = liftedFrame(*m_machine);
    return frame ? frame->height : 0;
}

bool SidebarController::pressing() const {
    return m_pressing;
}

bool SidebarController::suppressSelection() const {
    return m_machine->suppressSelection();
}

QStringList SidebarController::justInstalled() const {
    QStringList out;
    for (const auto& id : m_machine->justInstalled()) {
        out << QString::fromStdString(id);
    }
    return out;
}

void SidebarController::reportRowFrame(const QString& id, double x, double y, double width, double height) {
    // The machine takes the whole map each time. A drag under way works on its own copy from the
    // lift, so this affects the next lift.
    m_frames[id.toStdString()] = RowFrame{x, y, width, height};
    m_machine->setRowFrames(m_frames);
}

void SidebarController::forgetRowFrame(const QString& id) {
    m_frames.erase(id.toStdString());
    m_machine->setRowFrames(m_frames);
}

void SidebarController::pressChanged(const QString& id, double locationY, double startLocationY, double translationX,
                                     double translationY) {
    // Set before the machine is called, because its change callback can emit stateChanged during
    // the call and QML then reads `pressing`. The emit at the end covers presses for which the
    // machine reports no change.
    m_pressing = true;
    m_machine->pressChanged(id.toStdString(), PressEvent{locationY, startLocationY, translationX, translationY});
    schedule();
    Q_EMIT stateChanged();
}

void SidebarController::pressEnded() {
    m_pressing = false;
    m_machine->pressEnded();
    schedule();
    Q_EMIT stateChanged();
}

void SidebarController::movePlugin(const QString& id, int step) {
    // Nothing is reordered here: the machine keeps its order until setPluginIds brings a new list.
    if (auto moved = movedPluginOrder(m_machine->plugins(), id.toStdString(), step)) {
        Q_EMIT reorderRequested(toQtIds(*moved));
    }
}

}  // namespace sorvi::window
