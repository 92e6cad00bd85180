/*
 * Wires application status to the page and back through Qt connections, then seeds the page once
 * by hand. Three values are forwarded as soon as they change, while the report and the process
 * list go through a queued publish that merges their changes. Page requests travel the other way,
 * through signals and one terminator callback.
 */
#include "app/overview/binding/OverviewAppModelBinding.h"

#include "app/model/models/AppModel.h"
#include "app/overview/page/OverviewPageModel.h"

namespace sorvi::overview {

OverviewAppModelBinding::OverviewAppModelBinding(appmodel::AppModel& app, OverviewPageModel& page, QObject* parent)
    : QObject(parent), m_app(app), m_page(page) {
    using appmodel::AppStatus;
    connect(m_app.status(), &AppStatus::statusReportChanged, this, &OverviewAppModelBinding::schedulePublish);
    connect(m_app.status(), &AppStatus::processUsageChanged, this, &OverviewAppModelBinding::schedulePublish);
    connect(m_app.status(), &AppStatus::lowSpaceBannerDetailChanged, this,
            [this] { m_page.setLowSpaceBannerDetail(m_app.status()->lowSpaceBannerDetail()); });
    connect(m_app.status(), &AppStatus::isRefreshingStatusChanged, this,
            [this] { m_page.setRefreshingStatus(m_app.status()->isRefreshingStatus()); });
    connect(m_app.status(), &AppStatus::isLiveStatusActiveChanged, this,
            [this] { m_page.setLiveStatusActive(m_app.status()->isLiveStatusActive()); });

    connect(&m_page, &OverviewPageModel::liveStatusWanted, this, [this](bool wanted) {
        if (wanted) m_app.status()->runLiveStatus();
        else m_app.status()->cancelLiveStatus();
    });
    connect(&m_page, &OverviewPageModel::featureRequested, this,
            [this](const QString& pluginId) { m_app.navigation()->open(appmodel::ShellSelection::plugin(pluginId.toStdString())); });
    // Unlike the connections, which end with their context object, this callback stays in the page
    // until it is replaced, so the destructor clears it before the captured pointer dangles.
    m_page.setTerminator([this](std::int64_t pid, bool force) { m_app.status()->forceQuitProcess(pid, force); });

    // The signals report later changes only, so the current values are read once here.
    m_page.setLowSpaceBannerDetail(m_app.status()->lowSpaceBannerDetail());
    m_page.setRefreshingStatus(m_app.status()->isRefreshingStatus());
    m_page.setLiveStatusActive(m_app.status()->isLiveStatusActive());
    publish();
}

OverviewAppModelBinding::~OverviewAppModelBinding() { m_page.setTerminator({}); }

void OverviewAppModelBinding::schedulePublish() {
    if (m_publishPending) return;
    m_publishPending = true;
    QMetaObject::invokeMethod(this, &OverviewAppModelBinding::publish, Qt::QueuedConnection);
}

void OverviewAppModelBinding::publish() {
    // Cleared before the page is updated, so a change raised during that update queues another
    // publish instead of being dropped.
    m_publishPending = false;
    m_page.publish(m_app.status()->statusReport(), m_app.status()->processUsage(), m_app.status()->processStartTicks());
}

}  // namespace sorvi::overview
