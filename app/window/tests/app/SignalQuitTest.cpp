// A quit signal sent to a real process in the middle of a removal, over the application's quit
// path (SignalQuitProbe.cpp: the application object, the entry's SignalQuit, the host's trash
// service into a freedesktop Trash, the cleanup history and a feature's "last clean" figure, all
// in a temporary folder). The signal arrives when half the files are in the Trash.
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <string>

#include "core/cleanup/CleanupHistory.h"
#include "platform/QuitSignals.h"
#include "platform/Settings.h"
#include "platform/testing/BuildPath.h"
#include "platform/testing/TempDir.h"

namespace {

using sorvi::testing::sortedNames;
using sorvi::testing::TempDir;

// A logout's SIGTERM, a closed session's SIGHUP and Ctrl+C's SIGINT each quit the way the menu's
// Quit does: the removal that runs ends, and its history event and the feature's figure count
// every file moved. Without it the process ended at the signal with half the files in the Trash
// and nothing recorded.
TEST(SignalQuitTest, AQuitSignalDuringARemovalQuitsInOrderAndRecordsEveryMovedFile) {
    struct Case {
        int signal;
        int files;
    };
    for (const Case& c : {Case{SIGTERM, 3000}, Case{SIGHUP, 200}, Case{SIGINT, 200}}) {
        const std::string name = sorvi::platform::quitSignalName(c.signal);
        SCOPED_TRACE(name);
        const TempDir root{"sorvi-signal-quit"};
        for (int i = 0; i < c.files; ++i) {
            char file[32];
            std::snprintf(file, sizeof file, "home/files/f%04d", i);
            root.writeFile(file, "x");
        }

        QProcess probe;
        probe.start(QString::fromStdString(sorvi::testing::buildPath(SORVI_SIGNAL_QUIT_PROBE)),
                    {QString::fromStdString(root / "home"), QString::fromStdString(root / "data")});
        ASSERT_TRUE(probe.waitForStarted(60000)) << probe.errorString().toStdString();
        QByteArray said;
        while (!said.contains('\n') && probe.waitForReadyRead(120000)) said += probe.readAllStandardOutput();
        const int half = c.files / 2;
        ASSERT_EQ(said.trimmed().toStdString(), "halfway " + std::to_string(half))
            << probe.readAllStandardError().toStdString();
        ASSERT_EQ(sortedNames(root / "data/share/Trash/files").size(), static_cast<std::size_t>(half));

        ASSERT_EQ(::kill(static_cast<pid_t>(probe.processId()), c.signal), 0);
        ASSERT_TRUE(probe.waitForFinished(120000));
        const std::string errors = probe.readAllStandardError().toStdString();
        EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit) << errors;
        EXPECT_EQ(probe.exitCode(), 0) << errors;
        EXPECT_NE(errors.find(name + " received, quitting"), std::string::npos) << errors;

        EXPECT_TRUE(sortedNames(root / "home/files").empty());
        EXPECT_EQ(sortedNames(root / "data/share/Trash/files").size(), static_cast<std::size_t>(c.files));
        const auto events =
            sorvi::cleanup::CleanupHistoryStore(sorvi::cleanup::CleanupHistoryStore::defaultFileURL(root / "data")).load();
        ASSERT_EQ(events.size(), 1u) << errors;
        EXPECT_EQ(events[0].succeededCount, c.files);
        EXPECT_EQ(events[0].failedCount, 0);
        EXPECT_EQ(events[0].skippedCount, 0);
        const sorvi::platform::FileSettingsStore settings(root / "data/settings.json");
        EXPECT_EQ(settings.int64Value("lastCleanCount"), c.files);
    }
}

}  // namespace
