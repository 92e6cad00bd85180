/*
 * Carries status samples to the screen along two paths: apply() stores a changed snapshot, signals
 * the views and updates the tray item, while updatePresentation() decides between panel and tray.
 * start() connects the screen, status and settings callbacks and stop() takes them away again,
 * with m_running telling the two states apart. Refreshes form a chain of single timers, each tick
 * arming the next. m_panelShown and m_trayShown record what is on screen, so code that places or
 * removes either one has to keep its flag in step.
 */
#include "plugins/notch-overview/NotchOverviewCoordinator.h"

#include <QPointer>
#include <QVariantList>

#include "core/system-report/SystemReport.h"
#include "plugin-kit/PluginContext.h"
#include "plugin-kit/PluginServices.h"
#include "plugin-kit/PluginSubscription.h"
#include "plugins/notch-overview/NotchOverviewSettings.h"

namespace sorvi::notch {

namespace {

// An absent figure becomes an invalid QVariant, which QML reads as undefined, so it stays distinct
// from a real 0.
QVariant optionalValue(const std::optional<double>& value) { return value ? QVariant(*value) : QVariant(); }
QVariant optionalValue(const std::optional<std::int64_t>& value) {
    // std::int64_t is long on some platforms and long long on others; the cast picks the qlonglong
    // constructor on both.
    return value ? QVariant(static_cast<qlonglong>(*value)) : QVariant();
}

QVariantList listOf(const std::vector<double>& values) {
    QVariantList list;
    list.reserve(static_cast<qsizetype>(values.size()));
    for (const double value : values) list.append(value);
    return list;
}

}  // namespace

// `context` has been moved from by the time the settings are made, so they read m_context; this
// relies on m_context being declared before m_settings.
NotchOverviewCoordinator::NotchOverviewCoordinator(std::shared_ptr<pluginkit::PluginContext> context,
                                                   NotchPorts ports, QObject* parent)
    : QObject(parent),
      m_context(std::move(context)),
      m_ports(std::move(ports)),
      m_settings(new NotchOverviewSettings(m_context->settingsObject(), this)) {
    // Set once here and not in start(), so opening the overview from the tray does not depend on a
    // start; the weak pointer turns a call after destruction into nothing.
    m_ports.tray->setOnOpenOverview([self = QPointer<NotchOverviewCoordinator>(this)] {
        if (self) self->openOverview();
    });
}

NotchOverviewCoordinator::~NotchOverviewCoordinator() {
    stop();
    m_ports.tray->setOnOpenOverview(nullptr);
}

QObject* NotchOverviewCoordinator::settingsObject() const { return m_settings; }

void NotchOverviewCoordinator::start() {
    if (m_running) return;
    m_running = true;
    // Has to be known before updatePresentation() below, which chooses between panel and tray by
    // this flag alone.
    m_hasBuiltInNotch = notchHousing().has_value();
    QPointer<NotchOverviewCoordinator> self(this);
    m_ports.screens->setOnChanged([self] {
        if (self) self->screenParametersChanged();
    });
    m_statusSubscription = m_context->systemStatus().subscribe([self](const pluginkit::SystemStatusSample& sample) {
        if (self) self->apply(sample);
    });
    // Both connections are kept so that stop() can cut them; otherwise a stop and a new start
    // would handle each choice twice.
    m_leftObserver = connect(m_settings, &NotchOverviewSettings::leftMetricChanged, this,
                             &NotchOverviewCoordinator::metricsChanged);
    m_rightObserver = connect(m_settings, &NotchOverviewSettings::rightMetricChanged, this,
                              &NotchOverviewCoordinator::metricsChanged);
    m_lastLanguage = m_ports.language();
    const auto latest = m_context->systemStatus().latest();
    // Comes before updatePresentation() so that a tray item is installed with current figures. The
    // tray update inside apply() does nothing yet, as m_trayShown is still false.
    apply(latest);
    if (!latest) m_refreshing = m_context->systemStatus().refresh();
    scheduleRefresh();
    updatePresentation();
}

void NotchOverviewCoordinator::stop() {
    if (!m_running) return;
    m_running = false;
    // m_running is already false here, so a collapse without animation removes the panel instead
    // of placing it again. An animated collapse arms a timer, which the next line drops.
    setExpanded(false);
    m_pendingCollapse.reset();
    m_refreshTimer.reset();
    m_refreshing.reset();
    if (m_statusSubscription) m_statusSubscription->cancel();
    m_statusSubscription.reset();
    disconnect(m_leftObserver);
    disconnect(m_rightObserver);
    m_ports.screens->setOnChanged(nullptr);
    m_ports.panel->remove();
    m_panelShown = false;
    m_ports.tray->remove();
    m_trayShown = false;
}

void NotchOverviewCoordinator::toggleExpanded() { setExpanded(!m_expanded); }

void NotchOverviewCoordinator::openOverview() {
    if (m_expanded) setExpanded(false);
    m_context->router().openOverview();
}

// The field changes before expansionChanged() runs, so receivers of the signal and the height
// calculations already read the new state.
void NotchOverviewCoordinator::setExpanded(bool expanded) {
    const bool previous = m_expanded;
    m_expanded = expanded;
    expansionChanged(previous);
}

void NotchOverviewCoordinator::expansionChanged(bool previous) {
    if (previous == m_expanded) return;
    Q_EMIT expandedChanged();
    // A collapse still waiting from an earlier change is dropped, so at most one is held at a
    // time.
    m_pendingCollapse.reset();
    // Only the strip takes clicks from the moment the panel collapses, also while its window
    // keeps the expanded size for the collapse animation.
    if (m_panelShown) m_ports.panel->setActiveHeight(m_layout.activeHeight(m_expanded));
    // Collapsing takes two steps: with a strip of 32 the active height falls from 260 to 32 at
    // once, and the window follows 460 ms later. Expanding, or reduced motion, goes straight to
    // the new frame.
    if (!m_expanded && !m_ports.reduceMotion()) {
        QPointer<NotchOverviewCoordinator> self(this);
        m_pendingCollapse = m_ports.timers->after(kCollapseDelay, [self] {
            if (!self) return;
            self->m_pendingCollapse.reset();
            self->updatePanelFrame();
        });
        return;
    }
    updatePanelFrame();
}

// Returns the housing first and its screen's frame second. The screens are read anew on each call,
// so the index is used only on the list it was found in.
std::optional<std::pair<NotchRect, NotchRect>> NotchOverviewCoordinator::notchHousing() const {
    const auto screens = m_ports.screens->screens();
    const auto index = builtInNotchScreen(screens);
    if (!index) return std::nullopt;
    const NotchScreen& screen = screens[*index];
    const auto housing = cameraHousingRect(screen.topLeftArea, screen.topRightArea);
    if (!housing) return std::nullopt;
    return std::pair{*housing, screen.frame};
}

void NotchOverviewCoordinator::updatePanelFrame() {
    // Being stopped counts as having no housing, so both cases take the branch that removes the
    // panel.
    const auto housing = m_running ? notchHousing() : std::nullopt;
    if (!housing) {
        if (m_panelShown) m_ports.panel->remove();
        m_panelShown = false;
        return;
    }
    const NotchLayout layout = NotchLayout::around(housing->first);
    // Views are signalled only when a size really differs, and before the window is placed with
    // the new sizes.
    if (layout != m_layout) {
        m_layout = layout;
        Q_EMIT layoutChanged();
    }
    // Frame height and active height agree here: for a strip of 32 both are 32 collapsed and 260
    // expanded.
    m_ports.panel->place(panelFrame(housing->first, housing->second, m_layout, m_expanded),
                         m_layout.activeHeight(m_expanded));
    m_panelShown = true;
}

void NotchOverviewCoordinator::updatePresentation() {
    if (!m_running) {
        m_ports.panel->remove();
        m_panelShown = false;
        m_ports.tray->remove();
        m_trayShown = false;
        return;
    }
    // Reads the flag kept by start() and screenParametersChanged() rather than looking again.
    // Panel and tray exclude each other, so each branch first removes the other one.
    if (m_hasBuiltInNotch) {
        m_ports.tray->remove();
        m_trayShown = false;
        updatePanelFrame();
        return;
    }
    if (m_panelShown) m_ports.panel->remove();
    m_panelShown = false;
    const bool available = m_ports.tray->isAvailable();
    // Reached only without a notch; on a notched display the settings keep the last value they
    // were given.
    m_settings->setTrayAvailable(available);
    if (!available) {
        // The tray went away with its host: the item is gone with it; the next refresh looks again.
        m_trayShown = false;
        return;
    }
    // The flag separates the first install from later updates, so repeated screen changes do not
    // install a second item.
    if (!m_trayShown) {
        m_ports.tray->install(trayContent());
        m_trayShown = true;
    } else {
        m_ports.tray->update(trayContent());
    }
}

NotchTrayContent NotchOverviewCoordinator::trayContent() const {
    return NotchTrayContent::of(m_snapshot, m_settings->leftMetric(), m_settings->rightMetric(), m_ports.language());
}

void NotchOverviewCoordinator::updateTray() {
    // A change that comes before the item is installed is not lost: install() gets trayContent(),
    // which reads the snapshot and choices afresh.
    if (m_running && !m_hasBuiltInNotch && m_trayShown) m_ports.tray->update(trayContent());
}

void NotchOverviewCoordinator::apply(const std::optional<pluginkit::SystemStatusSample>& sample) {
    const OverviewSnapshot next = sample ? OverviewSnapshot::from(sample->report.get(), sample->isLowSpace, m_ports.home)
                                         : OverviewSnapshot::empty();
    // Compares the derived figures, not the samples, so a new sample with the same figures signals
    // nothing. The field starts out empty, so a first start without a sample is silent too.
    if (next == m_snapshot) return;
    m_snapshot = next;
    Q_EMIT snapshotChanged();
    Q_EMIT figureTextsChanged();
    updateTray();
}

void NotchOverviewCoordinator::metricsChanged() {
    Q_EMIT figureTextsChanged();
    updateTray();
}

void NotchOverviewCoordinator::screenParametersChanged() {
    if (m_running) {
        const bool notch = notchHousing().has_value();
        // Only the housing's coming or going collapses the panel. One that merely moved or changed
        // size keeps its expansion, and updatePresentation() places the panel again.
        if (notch != m_hasBuiltInNotch) {
            m_hasBuiltInNotch = notch;
            if (m_expanded) setExpanded(false);
        }
    }
    updatePresentation();
}

// Arms a single shot of 30 seconds. While a timer is held a further call does nothing, so there is
// one chain of refreshes.
void NotchOverviewCoordinator::scheduleRefresh() {
    if (m_refreshTimer) return;
    QPointer<NotchOverviewCoordinator> self(this);
    m_refreshTimer = m_ports.timers->after(kRefreshInterval, [self] {
        if (!self) return;
        self->m_refreshTimer.reset();
        self->refreshTick();
    });
}

void NotchOverviewCoordinator::refreshTick() {
    if (!m_running) return;
    // One request at a time: a refresh still running when the next is due stands for it.
    if (!m_refreshing || m_refreshing->isFinished()) m_refreshing = m_context->systemStatus().refresh();
    // The tray may have come (or gone) with its host, and the language may have changed.
    const auto language = m_ports.language();
    // start() has already stored a language, so the first tick does not take an unset value for a
    // change.
    const bool languageChanged = m_lastLanguage != language;
    m_lastLanguage = language;
    if (languageChanged) Q_EMIT figureTextsChanged();
    // The mismatch works both ways: available but not shown leads to an install, shown but no
    // longer available clears the flag. A changed language redraws an item that stays.
    if (!m_hasBuiltInNotch && (m_ports.tray->isAvailable() != m_trayShown || languageChanged)) updatePresentation();
    // Armed last, so the next interval counts from the end of this tick.
    scheduleRefresh();
}

QVariantMap NotchOverviewCoordinator::snapshotMap() const {
    const OverviewSnapshot& s = m_snapshot;
    return {{QStringLiteral("hasReport"), s.hasReport},
            {QStringLiteral("isLowSpace"), s.isLowSpace},
            {QStringLiteral("score"), optionalValue(s.score)},
            {QStringLiteral("availableBytes"), optionalValue(s.availableBytes)},
            {QStringLiteral("diskUsedPercent"), optionalValue(s.diskUsedPercent)},
            {QStringLiteral("memoryUsedPercent"), optionalValue(s.memoryUsedPercent)},
            {QStringLiteral("cpuUsedPercent"), optionalValue(s.cpuUsedPercent)},
            {QStringLiteral("networkDownMBs"), optionalValue(s.networkDownMBs)},
            {QStringLiteral("networkUpMBs"), optionalValue(s.networkUpMBs)},
            {QStringLiteral("cpuCores"), listOf(s.cpuCores)},
            {QStringLiteral("networkRxHistory"), listOf(s.networkRxHistory)},
            {QStringLiteral("networkTxHistory"), listOf(s.networkTxHistory)}};
}

// Builds the texts for both languages on each read from the current snapshot and choices. Nothing
// is cached, so figureTextsChanged is all that views need in order to read again.
QVariantMap NotchOverviewCoordinator::figureTexts() const {
    const auto textsIn = [this](scan::AppResolvedLanguage language) {
        QVariantMap texts;
        for (const OverviewNotchMetric metric : kAllOverviewNotchMetrics)
            texts.insert(QString::fromUtf8(rawValue(metric).data(), static_cast<qsizetype>(rawValue(metric).size())),
                         QString::fromStdString(m_snapshot.valueText(metric, language)));
        // insert() replaces an equal key, so no metric may have the raw value "pair" or "grade",
        // or its own text would be lost.
        texts.insert(QStringLiteral("pair"), QString::fromStdString(m_snapshot.pairText(
                                                  m_settings->leftMetric(), m_settings->rightMetric(), language)));
        texts.insert(QStringLiteral("grade"), QString::fromStdString(m_snapshot.gradeText(language)));
        return texts;
    };
    return {{QStringLiteral("en"), textsIn(scan::AppResolvedLanguage::English)},
            {QStringLiteral("zh"), textsIn(scan::AppResolvedLanguage::Chinese)}};
}

// Until updatePanelFrame() first finds a housing these are the defaults from NotchLayout, such as
// a panel 304 wide.
QVariantMap NotchOverviewCoordinator::layoutMap() const {
    return {{QStringLiteral("cameraGapWidth"), m_layout.cameraGapWidth},
            {QStringLiteral("sideWidth"), m_layout.sideWidth},
            {QStringLiteral("stripHeight"), m_layout.stripHeight},
            {QStringLiteral("panelWidth"), m_layout.panelWidth},
            {QStringLiteral("expandedExtra"), m_layout.expandedExtra}};
}

}  // namespace sorvi::notch
