#include "app/overview/binding/OverviewAppModelBinding.h"

#include "app/model/models/AppModel.h"
#include "app/overview/page/OverviewPageModel.h"

namespace sorvi::overview {

OverviewAppModelBinding::OverviewAppModelBinding(appmodel::AppModel& app, OverviewPageModel& page, QObject* parent)
    : QObject(parent), m_app(app), m_page(page) {
    using appmodel::AppModel;
    connect(&m_app, &AppModel::statusReportChanged, this, &OverviewAppModelBinding::schedulePublish);
    connect(&m_app, &AppModel::processUsageChanged, this, &OverviewAppModelBinding::schedulePublish);
    connect(&m_app, &AppModel::lowSpaceBannerDetailChanged, this,
            [this] { m_page.setLowSpaceBannerDetail(m_app.lowSpaceBannerDetail()); });
    connect(&m_app, &AppModel::isRefreshingStatusChanged, this,
            [this] { m_page.setRefreshingStatus(m_app.isRefreshingStatus()); });
    connect(&m_app, &AppModel::isLiveStatusActiveChanged, this,
            [this] { m_page.setLiveStatusActive(m_app.isLiveStatusActive()); });

    connect(&m_page, &OverviewPageModel::liveStatusWanted, this, [this](bool wanted) {
        if (wanted) m_app.runLiveStatus();
        else m_app.cancelLiveStatus();
    });
    connect(&m_page, &OverviewPageModel::featureRequested, this,
            [this](const QString& pluginId) { m_app.open(appmodel::ShellSelection::plugin(pluginId.toStdString())); });
    m_page.setTerminator([this](std::int64_t pid, bool force) { m_app.forceQuitProcess(pid, force); });

    m_page.setLowSpaceBannerDetail(m_app.lowSpaceBannerDetail());
    m_page.setRefreshingStatus(m_app.isRefreshingStatus());
    m_page.setLiveStatusActive(m_app.isLiveStatusActive());
    publish();
}

OverviewAppModelBinding::~OverviewAppModelBinding() { m_page.setTerminator({}); }

void OverviewAppModelBinding::schedulePublish() {
    if (m_publishPending) return;
    m_publishPending = true;
    QMetaObject::invokeMethod(this, &OverviewAppModelBinding::publish, Qt::QueuedConnection);
}

void OverviewAppModelBinding::publish() {
    m_publishPending = false;
    m_page.publish(m_app.statusReport(), m_app.processUsage(), m_app.processStartTicks());
}

}  // namespace sorvi::overview
