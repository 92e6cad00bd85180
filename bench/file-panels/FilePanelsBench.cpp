// The application's file panels (DesktopFilePanels, offscreen), PANELS times: a folder panel
// opens on a folder of a few hundred entries, its list is read, and it is dismissed, as a person
// presses Choose… and Cancel. Prints what the process holds before the first panel, with every
// panel dismissed, and once closed panels had a moment to be let go: threads, inotify instances
// (descriptors linked to anon_inode:inotify; a user has 128 for every program) and resident
// memory (after the allocator gave back what it held freed), with what each panel kept. Not timed.
//
//   bench_file_panels [PANELS]    # default 150
#include <QApplication>
#include <QFileDialog>
#include <QTest>
#include <QTreeView>

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "app/window/entry/DesktopFilePanels.h"
#include "platform/testing/ProcessResources.h"
#include "platform/testing/TempDir.h"

namespace {

using sorvi::testing::ProcessResources;

QFileDialog* shownPanel() {
    QFileDialog* found = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (auto* panel = qobject_cast<QFileDialog*>(widget); panel != nullptr && panel->isVisible()) found = panel;
            }
            return found != nullptr;
        },
        30000);
    return found;
}

void print(const char* when, const ProcessResources& now) {
    std::printf("%-28s threads %4zu  inotify instances %4zu  resident %8.1f MiB\n", when, now.threads, now.inotifyInstances,
                static_cast<double>(now.residentBytes) / (1024.0 * 1024.0));
}

}  // namespace

int runFilePanelsBench(int argc, char** argv) {
    const int panels = argc > 1 ? std::atoi(argv[1]) : 150;
    sorvi::testing::TempDir root("sorvi-file-panels-bench");
    root.makeDir("settings/config");
    root.makeDir("settings/runtime");
    for (int index = 0; index < 300; ++index) root.writeFile("listed/file-" + std::to_string(index) + ".txt", "x");
    root.makeDir("listed/inner");
    // Qt's panels remember places in the settings of this run only.
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(root / "settings/config"));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    char name[] = "bench_file_panels";
    char* qtArgv[] = {name, nullptr};
    QApplication application(qtArgc, qtArgv);
    sorvi::window::DesktopFilePanels files(nullptr);

    const auto openAndDismiss = [&] {
        auto dismissed = files.chooseFolder({"Choose", "", root / "listed"});
        QFileDialog* panel = shownPanel();
        if (panel == nullptr) return false;
        auto* list = panel->findChild<QTreeView*>();
        if (list != nullptr) (void)QTest::qWaitFor([&] { return list->model()->rowCount(list->rootIndex()) > 0; }, 30000);
        panel->reject();
        return QTest::qWaitFor([&] { return dismissed.isFinished(); }, 30000);
    };
    // The first panel starts what every later one shares (the type database, background threads).
    if (!openAndDismiss()) {
        std::fprintf(stderr, "no panel opened\n");
        return 1;
    }
    QTest::qWait(2000);
    // Freed memory the allocator still holds counts neither before nor after.
    (void)::malloc_trim(0);
    const ProcessResources before = sorvi::testing::processResourcesNow();
    print("after the first panel", before);
    for (int index = 0; index < panels; ++index) {
        if (!openAndDismiss()) {
            std::fprintf(stderr, "panel %d did not open or answer\n", index + 1);
            return 1;
        }
    }
    const ProcessResources dismissed = sorvi::testing::processResourcesNow();
    print((std::to_string(panels) + " more dismissed").c_str(), dismissed);
    QTest::qWait(2000);
    (void)::malloc_trim(0);
    const ProcessResources after = sorvi::testing::processResourcesNow();
    print("two seconds later, trimmed", after);
    const auto perPanel = [&](std::size_t later, std::size_t earlier) {
        return (static_cast<double>(later) - static_cast<double>(earlier)) / panels;
    };
    std::printf("kept per panel: threads %.2f, inotify instances %.2f, resident %.1f KiB\n",
                perPanel(after.threads, before.threads), perPanel(after.inotifyInstances, before.inotifyInstances),
                perPanel(after.residentBytes, before.residentBytes) / 1024.0);
    return 0;
}
