// Runs the Photo Cleanup page's Qt Quick Test cases over the real model on in-memory services
// and a generated photo folder. `photoModel` is the model; `photoSupport` scans the sample
// folder again, answers the folder chooser and tells what the trash service was asked.
#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QtQuickTest/quicktest.h>

#include <memory>

#include "plugin-kit/fakes/FakePluginContext.h"
#include "plugins/photo-cleanup/PhotoCleanupModel.h"
#include "plugins/photo-cleanup/PhotoCleanupPlugin.h"
#include "plugins/photo-cleanup/testing/PhotoPageSamples.h"
#include "plugins/photo-cleanup/tests/qml/PhotoContentTestSupport.h"
#include "ui-kit/qml/KitServices.h"
#include "ui-kit/testing/QuickTestSuite.h"

namespace {

template <typename T>
void settle(QFuture<T> future) {
    while (!future.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::processEvents();
}

class PhotoTestSupport : public QObject {
    Q_OBJECT

public:
    PhotoTestSupport(sorvi::pluginkit::FakePluginContext& fake, sorvi::photocleanup::PhotoCleanupModel& model,
                     QString folder, QString other)
        : m_fake(fake), m_model(model), m_folder(std::move(folder)), m_other(std::move(other)) {}

    // Only the sample folder, scanned again: its default selection, no notice, no review.
    Q_INVOKABLE void reset() {
        m_fake.cleanup().setSkips({});
        for (const QString& folder : m_model.folderList())
            if (folder != m_folder) m_model.removeFolder(folder);
        if (!m_model.folderList().contains(m_folder)) {
            m_fake.files().chosenFolder = m_folder.toStdString();
            settle(m_model.addFolder());
        }
        m_fake.files().chosenFolder.reset();
        m_model.endReview();
        settle(m_model.runScan());
        m_model.clearNotice();
    }
    // The next removals leave the photo `id` (its path) where it is, for `reason` (as the host
    // would record it).
    Q_INVOKABLE void keepOnRemoval(const QString& id, const QString& reason) {
        m_fake.cleanup().setSkips({{id.toStdString(), reason.toStdString()}});
    }
    Q_INVOKABLE void answerChooserWithOtherFolder() { m_fake.files().chosenFolder = m_other.toStdString(); }
    Q_INVOKABLE [[nodiscard]] QString otherFolder() const { return m_other; }
    Q_INVOKABLE [[nodiscard]] int trashRequests() const { return static_cast<int>(m_fake.cleanup().trashRequests().size()); }

private:
    sorvi::pluginkit::FakePluginContext& m_fake;
    sorvi::photocleanup::PhotoCleanupModel& m_model;
    QString m_folder;
    QString m_other;
};

class PhotoQuickTestSetup : public QObject {
    Q_OBJECT

public:
    PhotoQuickTestSetup()
        : m_services(std::make_unique<sorvi::kit::KitServices>(
              sorvi::kit::KitServices::Options{nullptr, {}, sorvi::kit::KitServices::FollowDesktop::No})),
          m_fake(sorvi::photocleanup::PhotoCleanupPlugin::metadata(), m_home.path().toStdString()) {
        const std::string folder = m_home.path().toStdString() + "/Pictures";
        QDir().mkpath(QString::fromStdString(folder));
        QDir().mkpath(m_home.path() + QStringLiteral("/Other"));
        sorvi::photocleanup::samples::writeSampleFolder(folder);
        m_model = std::make_unique<sorvi::photocleanup::PhotoCleanupModel>(m_fake.context(), nullptr,
                                                                          std::vector<std::string>{folder});
        m_support = std::make_unique<PhotoTestSupport>(m_fake, *m_model, QString::fromStdString(folder),
                                                       m_home.path() + QStringLiteral("/Other"));
    }

public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine* engine) {
        sorvi::kit::KitServices::prepareEngine(*engine);
        engine->rootContext()->setContextProperty(QStringLiteral("photoModel"), m_model.get());
        engine->rootContext()->setContextProperty(QStringLiteral("photoSupport"), m_support.get());
        engine->rootContext()->setContextProperty(QStringLiteral("photoContentSupport"), m_contentSupport.get());
    }

private:
    QTemporaryDir m_home;
    std::unique_ptr<sorvi::kit::KitServices> m_services;
    sorvi::pluginkit::FakePluginContext m_fake;
    std::unique_ptr<sorvi::photocleanup::PhotoCleanupModel> m_model;
    std::unique_ptr<PhotoTestSupport> m_support;
    // Models over fixed reports, for the category lists and the review.
    std::unique_ptr<sorvi::photocleanup::tests::PhotoContentTestSupport> m_contentSupport =
        std::make_unique<sorvi::photocleanup::tests::PhotoContentTestSupport>(m_fake.context());
};

int run(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    PhotoQuickTestSetup setup;
    return quick_test_main_with_setup(argc, argv, "SorviPhotoCleanup", nullptr, &setup);
}

}  // namespace

SORVI_QUICK_TEST_SUITE("PhotoCleanup", run)

#include "PhotoCleanupQuickTestMain.moc"
