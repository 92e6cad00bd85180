// Runs the Notch Overview's Qt Quick Test cases: the settings section over a settings object on
// in-memory plugin settings.
#include <QQmlContext>
#include <QQmlEngine>
#include <QtQml/qqml.h>
#include <QtQuickTest/quicktest.h>

#include <memory>

#include "plugin-kit/fakes/FakeSettings.h"
#include "plugins/notch-overview/NotchOverviewPlugin.h"
#include "plugins/notch-overview/NotchOverviewSettings.h"
#include "ui-kit/qml/KitServices.h"
#include "ui-kit/testing/QuickTestSuite.h"

namespace {

// A fresh settings object per case, and what its store holds.
class NotchTestSupport : public QObject {
    Q_OBJECT

public:
    // The settings object gets this object as its parent, so the QML engine does not
    // garbage-collect it; it lives until it is deleted or this object goes. Each call replaces the
    // store, and stored() then reads only the newest one.
    Q_INVOKABLE QObject* newSettings() {
        m_store = std::make_shared<sorvi::pluginkit::FakeSettings>(sorvi::notch::NotchOverviewPlugin::metadata().settingsSchema);
        return new sorvi::notch::NotchOverviewSettings(m_store, this);
    }
    // Any name other than "leftMetric" reads the right metric, so a misspelt name does not fail.
    // Before the first newSettings() the result is an empty string.
    Q_INVOKABLE QString stored(const QString& name) const {
        if (!m_store) return {};
        const auto& key = name == QStringLiteral("leftMetric") ? sorvi::notch::NotchOverviewSettings::leftMetricKey()
                                                              : sorvi::notch::NotchOverviewSettings::rightMetricKey();
        return QString::fromStdString(m_store->get(key));
    }

    // What the coordinator sets after looking for a tray.
    Q_INVOKABLE void setTrayAvailable(QObject* settings, bool available) {
        // The cast gives null for a null object or another type, and the call then does nothing.
        if (auto* typed = qobject_cast<sorvi::notch::NotchOverviewSettings*>(settings)) typed->setTrayAvailable(available);
    }

private:
    // Shared with the settings object, so a case can read back what that object wrote.
    std::shared_ptr<sorvi::pluginkit::FakeSettings> m_store;
};

class NotchQuickTestSetup : public QObject {
    Q_OBJECT

public:
    NotchQuickTestSetup() {
        m_services = std::make_unique<sorvi::kit::KitServices>(
            sorvi::kit::KitServices::Options{nullptr, {"en-US"}, sorvi::kit::KitServices::FollowDesktop::No});
        m_support = std::make_unique<NotchTestSupport>();
    }

public Q_SLOTS:
    // Qt Quick Test finds this slot by its name and calls it before the test files load, so it
    // must keep this name and stay a slot.
    void qmlEngineAvailable(QQmlEngine* engine) {
        sorvi::kit::KitServices::prepareEngine(*engine);
        // The context holds a plain pointer and takes no ownership; m_support keeps the object
        // alive while cases use it.
        engine->rootContext()->setContextProperty(QStringLiteral("notchSupport"), m_support.get());
    }

private:
    std::unique_ptr<sorvi::kit::KitServices> m_services;
    std::unique_ptr<NotchTestSupport> m_support;
};

}  // namespace

SORVI_QUICK_TEST_SUITE_WITH_SETUP("NotchOverview", SorviNotchOverview, NotchQuickTestSetup)

#include "NotchQuickTestMain.moc"
