#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/overview/models/ProcessListModel.h"
#include "core/system-report/SystemReport.h"

namespace sorvi::status {
class ProcessControl;
}

namespace sorvi::overview {

class FileRevealer;

// What the overview page draws, translated from the application's latest status.
//
// The host (the application model, or a tool with a recorded fixture) hands over the report,
// the process listing with its start times, the low-space banner text and the refreshing and
// live flags; the page reads every card, the hero values and the fixed texts from here as
// plain values, already in the interface language, and the process table from `processes`.
// Nothing is stored beyond that input and the two pieces of page state: the table's sort key
// (kept by `processes`) and the process waiting for force-quit confirmation.
//
// Process actions go through the process control handed in (which refuses our own process,
// system processes, other users' processes and a pid taken over since it was listed); a
// failure is announced with `processActionFailed` in the interface language.
//
// Main thread only.
class OverviewPageModel final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application's composition root")
    Q_PROPERTY(bool english READ english WRITE setEnglish NOTIFY languageChanged)
    Q_PROPERTY(bool hasReport READ hasReport NOTIFY reportChanged)
    Q_PROPERTY(QVariantMap hero READ hero NOTIFY reportChanged)
    Q_PROPERTY(QVariantList cards READ cards NOTIFY reportChanged)
    Q_PROPERTY(QVariantList skeletonCards READ skeletonCards NOTIFY languageChanged)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY languageChanged)
    Q_PROPERTY(QString lowSpaceBannerDetail READ lowSpaceBannerDetail WRITE setLowSpaceBannerDetail NOTIFY lowSpaceBannerDetailChanged)
    Q_PROPERTY(bool isRefreshingStatus READ isRefreshingStatus WRITE setRefreshingStatus NOTIFY flagsChanged)
    Q_PROPERTY(bool isLiveStatusActive READ isLiveStatusActive WRITE setLiveStatusActive NOTIFY flagsChanged)
    Q_PROPERTY(sorvi::overview::ProcessListModel* processes READ processes CONSTANT)
    Q_PROPERTY(bool forceQuitPending READ forceQuitPending NOTIFY forceQuitChanged)
    Q_PROPERTY(QString forceQuitMessage READ forceQuitMessage NOTIFY forceQuitChanged)

public:
    // `control` and `revealer` may be null (no process can be ended; nothing is revealed); both
    // must outlive the model.
    OverviewPageModel(status::ProcessControl* control, FileRevealer* revealer, QObject* parent = nullptr);
    ~OverviewPageModel() override;

    // Hands the page's quit and force-quit requests to the host (the application model's
    // force quit, which reports the outcome itself) instead of the process control. The page
    // still offers the actions only for rows the process control accepts.
    using Terminator = std::function<void(std::int64_t pid, bool force)>;
    void setTerminator(Terminator terminator) { m_terminator = std::move(terminator); }
    // Whether a path names an existing file, asked before a program is revealed; it reads the
    // path's disk, so it runs off the window's thread. None (the default): the system's answer.
    using FileCheck = std::function<bool(const std::string& path)>;
    void setFileCheck(FileCheck check) { m_fileCheck = std::move(check); }

    [[nodiscard]] bool english() const { return m_english; }
    void setEnglish(bool english);

    // The latest report (absent before the first one) and the model's process list with the
    // start times that identify its rows. An empty list falls back to the report's top processes,
    // which are listed without start times and so cannot be ended from the table.
    void setReport(std::optional<status::SystemReport> report);
    void setProcessUsage(std::vector<status::SystemReport::ProcessInfo> processes,
                         std::map<std::int64_t, std::uint64_t> startTicks);
    // Both at once, as one live refresh publishes them: one table update, one rebuild.
    void publish(std::optional<status::SystemReport> report,
                 std::vector<status::SystemReport::ProcessInfo> processes,
                 std::map<std::int64_t, std::uint64_t> startTicks);

    // Reads a recorded page state: {"report": <status JSON> | null, "process_usage": [...],
    // "low_space_banner_detail": "...", "is_refreshing": bool, "is_live": bool}. Returns the
    // error text, empty on success; on an error nothing changes. For tools and tests.
    QString loadFixture(const QString& path);

    [[nodiscard]] bool hasReport() const { return m_report.has_value(); }
    [[nodiscard]] const QVariantMap& hero() const { return m_hero; }
    [[nodiscard]] const QVariantList& cards() const { return m_cards; }
    [[nodiscard]] QVariantList skeletonCards() const;
    [[nodiscard]] QVariantMap texts() const;
    [[nodiscard]] QString lowSpaceBannerDetail() const { return m_lowSpaceBannerDetail; }
    void setLowSpaceBannerDetail(const QString& detail);
    [[nodiscard]] bool isRefreshingStatus() const { return m_refreshing; }
    void setRefreshingStatus(bool refreshing);
    [[nodiscard]] bool isLiveStatusActive() const { return m_live; }
    void setLiveStatusActive(bool live);
    [[nodiscard]] ProcessListModel* processes() const { return m_processes.get(); }
    [[nodiscard]] bool forceQuitPending() const { return m_forceQuitTarget.has_value(); }
    [[nodiscard]] QString forceQuitMessage() const;

    // The process rows' actions. Quit asks the process to end at once, without confirmation;
    // force quit first holds the row's process as the confirmation's target, and only
    // confirmForceQuit() ends it. Any answer (confirm, cancel, dismissal) clears the target.
    Q_INVOKABLE void quit(int row);
    Q_INVOKABLE void requestForceQuit(int row);
    Q_INVOKABLE void confirmForceQuit();
    Q_INVOKABLE void cancelForceQuit();
    // Shows the row's program in the file manager when its command is a path to an existing
    // file; otherwise does nothing. The file is looked for off the window's thread (its disk may
    // not answer); the file manager is asked once it is found.
    Q_INVOKABLE void reveal(int row);
    // The same actions for the process a person pressed, named by `processKey(row)` taken at
    // the press: the rows may have moved or refreshed before the release or the menu choice.
    // A process no longer listed (ended, or hidden by the search) is left alone.
    Q_INVOKABLE QString processKey(int row) const;
    Q_INVOKABLE void quitProcess(const QString& key);
    Q_INVOKABLE void requestForceQuitOf(const QString& key);
    Q_INVOKABLE void revealProcess(const QString& key);

    // The low-space banner's shortcuts: asks the host to open a feature by its identifier.
    Q_INVOKABLE void openFeature(const QString& pluginId);
    // The page came on screen or left it: the host runs its live status loop only in between.
    Q_INVOKABLE void setPageVisible(bool visible);

    // Geometry and small rules the page draws with.
    // {points: [QPointF…], area: [QPointF…], flat: bool} of one sparkline in a w × h box.
    Q_INVOKABLE QVariantMap sparkline(const QVariantList& values, double width, double height, double peak) const;
    // {start, width} of the memory bar's swap marker, or null when none is drawn.
    Q_INVOKABLE QVariant swapMarker(double usedPercent, const QVariant& swapPercent, double width) const;
    Q_INVOKABLE double diskFillWidth(const QVariant& percent, double width) const;
    Q_INVOKABLE double batteryChargeWidth(const QVariant& percent, double glyphWidth) const;
    Q_INVOKABLE int gridColumns(double width) const;
    // The theme role name of a tint the process table reports as a number.
    Q_INVOKABLE QString tintRole(int tint) const;

Q_SIGNALS:
    void languageChanged();
    void reportChanged();
    void lowSpaceBannerDetailChanged();
    void flagsChanged();
    void forceQuitChanged();
    void processActionFailed(const QString& message);
    void featureRequested(const QString& pluginId);
    void liveStatusWanted(bool wanted);

private:
    struct Target {
        status::SystemReport::ProcessInfo info;
        std::optional<std::uint64_t> startTicks;
    };

    void rebuild();
    void refreshProcessTable();
    void terminate(const Target& target, bool force);
    [[nodiscard]] std::optional<Target> targetAt(int row) const;

    status::ProcessControl* m_control;
    FileRevealer* m_revealer;
    std::unique_ptr<ProcessListModel> m_processes;
    Terminator m_terminator;
    FileCheck m_fileCheck;
    bool m_english = true;
    std::optional<status::SystemReport> m_report;
    std::vector<status::SystemReport::ProcessInfo> m_processUsage;
    std::map<std::int64_t, std::uint64_t> m_startTicks;
    QString m_lowSpaceBannerDetail;
    bool m_refreshing = false;
    bool m_live = false;
    std::optional<Target> m_forceQuitTarget;
    QVariantMap m_hero;
    QVariantList m_cards;
};

}  // namespace sorvi::overview
