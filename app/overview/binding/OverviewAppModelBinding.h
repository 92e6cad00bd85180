#pragma once

#include <QObject>

namespace sorvi::appmodel {
class AppModel;
}

namespace sorvi::overview {

class OverviewPageModel;

// Keeps the overview page model in step with the application model, and hands the page's
// requests back to it:
//
// - the report, the process list with its start times, the low-space banner text and the
//   refreshing and live flags flow to the page; a report and a process list published in one
//   refresh reach the page as one update (on the next turn of the event loop);
// - the page coming on screen runs the live status loop and leaving it cancels the loop;
// - quit and force quit go to the application model's force quit, which reports the outcome;
// - the low-space shortcuts open their feature through the application model.
//
// Both models must outlive the binding. Main thread only.
class OverviewAppModelBinding final : public QObject {
    Q_OBJECT

public:
    OverviewAppModelBinding(appmodel::AppModel& app, OverviewPageModel& page, QObject* parent = nullptr);
    ~OverviewAppModelBinding() override;

private:
    void schedulePublish();
    void publish();

    appmodel::AppModel& m_app;
    OverviewPageModel& m_page;
    bool m_publishPending = false;
};

}  // namespace sorvi::overview
