#include "app/window/entry/ApplicationEntry.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QIcon>
#include <QLocale>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlextensionplugin.h>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/window/entry/AutomationDriver.h"
#include "app/window/entry/PageCaches.h"
#include "app/window/entry/QtTranslations.h"
#include "app/window/entry/SignalQuit.h"
#include "app/window/entry/StandaloneShellModel.h"
#include "app/window/entry/WindowChrome.h"
#include "app/window/rules/SceneGraphChoice.h"
#include "platform/CommandRunner.h"
#include "platform/Paths.h"
#include "platform/Settings.h"
#include "ui-kit/qml/KitServices.h"
#include "ui-kit/qml/Localization.h"

#ifdef SORVI_WINDOW_HAS_APP_MODEL_RULES
#include "app/model/rules/PluginInstallState.h"
#endif
#ifdef SORVI_WINDOW_HAS_APP_MODEL
#include "app/window/entry/ModelComposition.h"
#endif

Q_IMPORT_QML_PLUGIN(Sorvi_KitPlugin)
Q_IMPORT_QML_PLUGIN(Sorvi_WindowPlugin)
#ifdef SORVI_WINDOW_PAGE_OVERVIEW
Q_IMPORT_QML_PLUGIN(SORVI_WINDOW_PAGE_OVERVIEW)
#endif
#ifdef SORVI_WINDOW_PAGE_MARKET
Q_IMPORT_QML_PLUGIN(SORVI_WINDOW_PAGE_MARKET)
#endif
#ifdef SORVI_WINDOW_PAGE_SETTINGS
Q_IMPORT_QML_PLUGIN(SORVI_WINDOW_PAGE_SETTINGS)
#endif

namespace sorvi::window {

namespace {

std::vector<std::string> systemLanguages() {
    std::vector<std::string> languages;
    for (const QString& language : QLocale::system().uiLanguages()) {
        languages.push_back(language.toStdString());
    }
    return languages;
}

}  // namespace

namespace {

std::optional<platform::UserFolders> userFolders() {
    auto folders = platform::UserFolders::fromEnvironment(platform::processEnvironment());
    if (!folders) {
        std::fprintf(stderr, "Sorvi: %s; settings are kept for this session only\n",
                     folders.error().describe().c_str());
        return std::nullopt;
    }
    return std::move(folders).value();
}

// Picks the scene graph before the first window exists (see `sceneGraphFor`).
void chooseSceneGraph() {
    GraphicsFacts facts;
    facts.quickBackend = qEnvironmentVariable("QT_QUICK_BACKEND").toStdString();
    facts.rhiBackend = qEnvironmentVariable("QSG_RHI_BACKEND").toStdString();
    facts.alwaysSoftwareOpenGL = qEnvironmentVariable("LIBGL_ALWAYS_SOFTWARE").toStdString();
    facts.hasRenderNode = !QDir(QStringLiteral("/dev/dri"))
                               .entryList({QStringLiteral("renderD*")}, QDir::System | QDir::AllEntries)
                               .isEmpty();
    if (sceneGraphFor(facts) == SceneGraph::Software) {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    }
}

}  // namespace

std::shared_ptr<platform::SettingsStore> standardSettingsStore() {
    const auto folders = userFolders();
    if (!folders) {
        return nullptr;
    }
    return std::make_shared<platform::FileSettingsStore>(platform::FileSettingsStore::defaultPath(folders->configHome));
}

namespace {

// The pages built into this executable, by the QML file each module installs.
QVariantMap builtInPages() {
    QVariantMap pages;
    const std::pair<const char*, const char*> candidates[] = {
        {"overview", "qrc:/qt/qml/Sorvi/Overview/OverviewPage.qml"},
        {"market", "qrc:/qt/qml/Sorvi/Market/MarketPage.qml"},
        {"settings", "qrc:/qt/qml/Sorvi/Settings/SettingsPage.qml"},
        {"onboarding", "qrc:/qt/qml/Sorvi/Market/PluginOnboardingView.qml"},
        {"upgradeNotice", "qrc:/qt/qml/Sorvi/Market/PluginUpgradeNotice.qml"},
        {"installPrompt", "qrc:/qt/qml/Sorvi/Market/PluginInstallPromptSheet.qml"},
        {"updateSheet", "qrc:/qt/qml/Sorvi/Market/UpdateProgressSheet.qml"},
    };
    for (const auto& [page, url] : candidates) {
        const QUrl location(QString::fromLatin1(url));
        if (QFile::exists(QLatin1Char(':') + location.path())) {
            pages.insert(QString::fromLatin1(page), location);
        }
    }
    return pages;
}

}  // namespace

int runMainWindow(const std::function<QObject*(QQmlEngine&)>& makeModel, QElapsedTimer startedAt, bool automation,
                  QObject* overviewPageModel) {
    QQmlApplicationEngine engine;
    kit::KitServices::prepareEngine(engine);
    QObject* model = makeModel(engine);
    if (model == nullptr) {
        std::fprintf(stderr, "Sorvi: the application model could not be created\n");
        return 1;
    }
    QVariantMap initial{{QStringLiteral("model"), QVariant::fromValue<QObject*>(model)},
                        {QStringLiteral("pageSources"), builtInPages()}};
    if (overviewPageModel != nullptr) {
        initial.insert(QStringLiteral("overviewPageModel"), QVariant::fromValue<QObject*>(overviewPageModel));
    }
    engine.setInitialProperties(initial);
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Sorvi/Window/MainWindow.qml")));
    auto* window = engine.rootObjects().isEmpty() ? nullptr
                                                  : qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    if (window == nullptr) {
        std::fprintf(stderr, "Sorvi: the main window could not be created\n");
        return 1;
    }
    new PageCaches(engine, *window);
    auto* chrome = new WindowChrome(*window);
    chrome->applyFirstPass();
    if (automation) {
        new AutomationDriver(*window, startedAt);
    }
    window->show();
    // Without a window manager (a bare X server) nothing gives the new window the keyboard.
    window->requestActivate();
    return QApplication::exec();
}

int runApplication(int& argc, char** argv) {
    QElapsedTimer startedAt;
    startedAt.start();
    QApplication::setApplicationName(QStringLiteral("Sorvi"));
    QApplication::setDesktopFileName(QStringLiteral("sorvi"));
    QApplication::setApplicationVersion(QStringLiteral(SORVI_VERSION));
    // Where no display refresh paces the frames (no vertical sync: the software renderer, a
    // virtual or offscreen screen), Qt asks for the next frame 5 ms after the last one, so every
    // glide of the overview's live figures was drawn at up to 100 frames a second. Asking no
    // sooner than 16 ms after the last frame draws a glide at a 60 Hz screen's rate, as a
    // synchronised display shows it anyway. Read once, before the application starts.
    if (!qEnvironmentVariableIsSet("QT_QPA_UPDATE_IDLE_TIME")) qputenv("QT_QPA_UPDATE_IDLE_TIME", "16");
    QApplication app(argc, argv);
    // A logout's SIGTERM (or SIGHUP, SIGINT) quits as the menu does, so a running removal ends
    // and is recorded before the process does.
    const SignalQuit signalQuit;
    chooseSceneGraph();
    const bool automation = QApplication::arguments().contains(QStringLiteral("--automation"));
    // Automation only, before any other thread starts: the end-to-end tests' recording stand-ins
    // of system programs (a `flatpak` that writes down how it was called) are found before the
    // trusted folders' programs, which stay untouched.
    if (automation) {
        std::vector<std::string> programFolders;
        for (const QString& folder :
             qEnvironmentVariable("SORVI_AUTOMATION_PROGRAM_FOLDERS").split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
            programFolders.push_back(folder.toStdString());
        }
        if (!programFolders.empty()) platform::useTrustedProgramFoldersFirst(programFolders);
    }
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/qt/qml/Sorvi/Window/icons/sorvi.svg")));
    if (qEnvironmentVariableIsEmpty("QT_QUICK_CONTROLS_STYLE")) {
        QQuickStyle::setStyle(QStringLiteral("Basic"));
    }

    // Old settings move to their new keys before anything reads a setting.
    std::shared_ptr<platform::SettingsStore> settings = standardSettingsStore();
#ifdef SORVI_WINDOW_HAS_APP_MODEL_RULES
    if (settings) {
        if (const auto migrated = appmodel::migrateLegacySettingsKeys(*settings); !migrated) {
            std::fprintf(stderr, "Sorvi: old settings were not moved: %s\n", migrated.error().describe().c_str());
        }
    }
#endif

    kit::KitServices kit({settings, systemLanguages(), kit::KitServices::FollowDesktop::Yes});
    // Qt's own dialogs (file choosers, their buttons and dates) speak the interface language, and
    // the window's texts from Qt's catalogues are read again when it changes.
    kit::Localization& localization = kit.localization();
    QtTranslations qtTexts;
    qtTexts.follow(localization.english());
    QObject::connect(&localization, &kit::Localization::languageChanged, &app,
                     [&qtTexts, &localization] { qtTexts.follow(localization.english()); });
    const auto retranslated = [&localization](QQmlEngine& engine) {
        QObject::connect(&localization, &kit::Localization::languageChanged, &engine, [&engine] { engine.retranslate(); });
    };
#ifdef SORVI_WINDOW_HAS_APP_MODEL
    const auto folders = userFolders();
    if (folders && settings) {
        const ApplicationModels models = makeApplicationModels(settings, *folders);
        tellKitSettingsNotSaved(kit, models);
        return runMainWindow(
            [&models, &retranslated](QQmlEngine& engine) {
                retranslated(engine);
                return models.model();
            },
            startedAt, automation, models.overviewPageModel());
    }
#endif
    auto model = std::make_unique<StandaloneShellModel>();
    return runMainWindow(
        [&model, &retranslated](QQmlEngine& engine) {
            retranslated(engine);
            return model.get();
        },
        startedAt, automation);
}

}  // namespace sorvi::window
