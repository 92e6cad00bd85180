// sorvi-photo-cleanup-snapshot: renders the Photo Cleanup page over in-memory services and a
// generated photo folder (in a temporary folder, removed afterwards).
//   sorvi-photo-cleanup-snapshot --out FILE.png
//       [--state intro|scanning|empty|nofindings|report|preview|removal|done|donekept|notice|
//                review|reviewdrag|reviewend|locked|reviewlocked|restart|remounted]
//       [--category similar|screenshots|blurry|all] [--language chinese|english]
//       [--theme light|dark] [--width N]
// The page is rendered at its full height so every block shows (sheets over a 900-point window).
// locked, reviewlocked: two photos lie in a folder the user may not change (one of a group, one
// old screenshot); the page shows them locked, the review stands at the locked one.
// restart: the page at a later start: a first start added "~/Camera Roll" and "~/Holidays" to
// "~/Pictures" (the temporary folder stands for the home), and "~/Holidays" is gone since; the
// page was shown in the other language first, and the person switched to this one.
// remounted: the page at a later start: a first start added "~/Share/Camera" and "~/Camera Roll";
// since, the share was mounted again and "~/Camera Roll" restored from a copy (each folder another
// object at the same path, as a mount or a restore gives it): both are listed.
#include <QGuiApplication>
#include <QDir>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>

#include "plugin-kit/fakes/FakePluginContext.h"
#include "plugins/photo-cleanup/PhotoCleanupModel.h"
#include "plugins/photo-cleanup/PhotoCleanupPlugin.h"
#include "plugins/photo-cleanup/PhotoCleanupTexts.h"
#include "plugins/photo-cleanup/testing/PhotoPageSamples.h"
#include "ui-kit/tools/PageSnapshot.h"

Q_IMPORT_QML_PLUGIN(Sorvi_PhotoCleanupPlugin)

// The tool's main, run by the program sorvi-snapshot when started as sorvi-photo-cleanup-snapshot.
int runPhotoCleanupSnapshot(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QCommandLineOption categoryOption(QStringLiteral("category"), QStringLiteral("The open category."),
                                            QStringLiteral("category"), QString());
    // The height is where the page starts; outside the sheets it grows to the page's whole height.
    sorvi::kit::PageSnapshot snapshot(app, "sorvi-photo-cleanup-snapshot", QStringLiteral("report"), {categoryOption}, QSize(1000, 900));
    const QString state = snapshot.state();
    QTemporaryDir home;
    if (!home.isValid()) return snapshot.fail(QStringLiteral("no temporary folder"));
    const bool remounted = state == QLatin1String("remounted");
    const bool restart = state == QLatin1String("restart") || remounted;
    std::string folder = home.path().toStdString();
    if (restart) {
        // The page names folders from "~": the temporary folder is this run's home.
        qputenv("HOME", home.path().toUtf8());
        folder += "/Pictures";
        QDir().mkpath(QString::fromStdString(folder));
    }
    if (state == QLatin1String("nofindings")) sorvi::photocleanup::samples::writePlainFolder(folder);
    else if (state != QLatin1String("empty")) sorvi::photocleanup::samples::writeSampleFolder(folder);

    const bool withLocked = state == QLatin1String("locked") || state == QLatin1String("reviewlocked");
    const std::string locked = folder + "/rootpics";
    std::vector<std::string> folders{folder};
    sorvi::pluginkit::FakePluginContext fake(sorvi::photocleanup::PhotoCleanupPlugin::metadata(), folder);
    if (withLocked) {
        QDir().mkpath(QString::fromStdString(locked));
        for (const char* name : {"IMG_1002.jpg", "Screenshot from 2024-01-02 10-00-00.png"})
            QDir().rename(QString::fromStdString(folder + "/" + name), QString::fromStdString(locked + "/" + name));
        folders.push_back(locked);
        fake.cleanup().setListingPreCheck(sorvi::cleanup::RemovalPreCheck(
            {folder}, [locked](const std::string& at) { return at != locked; }, [](const std::string&) { return true; }));
    }
    if (restart) {
        const QString cameraRoll = home.path() + QStringLiteral("/Camera Roll");
        const QString second = home.path() + (remounted ? QStringLiteral("/Share/Camera") : QStringLiteral("/Holidays"));
        for (const QString& chosen : {cameraRoll, second}) QDir().mkpath(chosen);
        {
            sorvi::photocleanup::PhotoCleanupModel first(fake.context(), nullptr, folders);
            snapshot.settle(first.foldersRead());
            for (const QString& chosen : {cameraRoll, second}) {
                fake.files().chosenFolder = chosen.toStdString();
                snapshot.settle(first.addFolder());
            }
        }
        if (remounted) {
            // Each made again from a copy made while it was there: another folder object.
            for (const QString& chosen : {cameraRoll, second}) {
                QDir().mkpath(chosen + QStringLiteral(".copy"));
                QDir(chosen).removeRecursively();
                QDir().rename(chosen + QStringLiteral(".copy"), chosen);
            }
        } else {
            QDir(second).removeRecursively();
        }
    }
    sorvi::photocleanup::PhotoCleanupModel model(fake.context(), nullptr, folders);
    // restart: shown in the other language first, then switched.
    model.setEnglish(state == QLatin1String("restart") ? !snapshot.english() : snapshot.english());
    if (restart) snapshot.settle(model.foldersRead());
    model.setEnglish(snapshot.english());
    if (state != QLatin1String("intro") && state != QLatin1String("scanning") && !restart) snapshot.settle(model.runScan());
    if (snapshot.isSet(categoryOption)) model.setCategoryText(snapshot.value(categoryOption));
    if (state == QLatin1String("done") || state == QLatin1String("donekept")) {
        // donekept: the host leaves one chosen photo where it is, changed since the scan.
        const QStringList chosen = model.selectedIds();
        if (state == QLatin1String("donekept") && !chosen.isEmpty())
            fake.cleanup().setSkips({{chosen.front().toStdString(), "changed since scan"}});
        snapshot.settle(model.runRemoval());
        model.setCategoryText(QStringLiteral("all"));
    }
    if (state == QLatin1String("notice")) {
        // The last photo of a wholly marked group: it stays and the notice explains why.
        const QVariantList groups = model.groups();
        if (!groups.isEmpty()) {
            const QVariantList items = groups.front().toMap().value(QStringLiteral("items")).toList();
            if (!items.isEmpty()) model.toggle(items.front().toMap().value(QStringLiteral("id")).toString());
        }
    }
    if (state == QLatin1String("review")) model.startReview(QStringLiteral("similar"));
    if (state == QLatin1String("reviewlocked")) {
        model.startReview(QStringLiteral("similar"));
        while (model.state().review && model.state().review->index < model.state().review->items.size() &&
               !model.state().review->items[model.state().review->index].isLocked())
            model.decideReview(false);
    }
    // The review mid-drag (the card held 95 points to the left), or at its end after one
    // removal and keeping the rest.
    if (state == QLatin1String("reviewdrag") || state == QLatin1String("reviewend")) {
        model.startReview(QStringLiteral("similar"));
        if (state == QLatin1String("reviewend")) {
            model.decideReview(true);
            while (model.state().review && model.state().review->index < model.state().review->items.size())
                model.decideReview(false);
        }
    }
    if (state == QLatin1String("scanning")) {
        const auto chosen = snapshot.english() ? sorvi::scan::AppResolvedLanguage::English
                                               : sorvi::scan::AppResolvedLanguage::Chinese;
        sorvi::scan::TaskState running;
        running.title = sorvi::photocleanup::PhotoCleanupTexts::scanTaskTitle().in(chosen);
        running.detail = sorvi::photocleanup::PhotoCleanupTexts::scanTaskDetail().in(chosen);
        running.progress = 0.4;
        running.canCancel = true;
        fake.tasks().status().setCurrent(running);
    }

    QQuickItem* page = snapshot.loadPage(sorvi::photocleanup::PhotoCleanupPlugin::pageComponent(), &model);
    if (page == nullptr) return 1;
    const bool sheet = state == QLatin1String("preview") || state == QLatin1String("removal") ||
                       state.startsWith(QLatin1String("review"));
    snapshot.after(400, [&, page] {
        if (state == QLatin1String("preview")) {
            const QVariantList all = model.photos(QStringLiteral("all"));
            if (!all.isEmpty()) page->setProperty("preview", all.front());
        }
        if (state == QLatin1String("removal")) page->setProperty("confirmingRemoval", true);
        if (state == QLatin1String("reviewdrag")) {
            if (auto* review = page->findChild<QObject*>(QStringLiteral("reviewSheet"))) review->setProperty("offset", -95);
        }
        // Outside the sheets, grow the window to the page's whole height so the image shows every block.
        if (!sheet) snapshot.growToFullHeight(900);
    });
    return snapshot.render(2500);
}
