// What the shown window costs while the person looks at it and does nothing, and what it holds in
// memory: the Sorvi executable on a virtual X display (Xvfb) in a temporary home with every
// built-in feature installed.
// - Memory after start: resident (RSS) and proportional (PSS, shared pages divided among their
//   users) once the overview settled, against the target of at most 150 MiB resident.
// - The overview (whose live status loop changes the cards every 3 s): processor time as a share
//   of one core and frames drawn per second over the measuring span, against the target of under
//   3 % of one core; a frame per refresh is what one report drawn at once costs.
// - Memory after every page: each feature page, the market and Settings shown in turn, then the
//   overview again, against the target of at most 200 MiB resident.
// - Settings (where nothing changes): under 2 % of one core and 0 frames a second.
// Without Xvfb it stops with an error rather than measure offscreen, which presents no frame.
// Usage: bench_window_idle [seconds per page, default 20] [--sorvi <executable>] (another build's
// Sorvi, for a run paired with this one's)
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/model/rules/BuiltInCatalogue.h"
#include "app/testing/VirtualDisplay.h"
#include "bench/window/BenchHome.h"
#include "plugin-host/FeatureRegistry.h"
#include "platform/ProcessTable.h"
#include "platform/testing/BuildPath.h"
#include "platform/testing/TempDir.h"

namespace {

struct Memory {
    double residentMiB = 0;
    double proportionalMiB = 0;
    double peakResidentMiB = 0;
};

class Window {
public:
    Window(const sorvi::testing::TempDir& home, const QString& display, const QString& executable) {
        writeEveryFeatureInstalled(home);
        QProcessEnvironment environment = benchHomeEnvironment(QString::fromStdString(home.path()));
        environment.insert(QStringLiteral("DISPLAY"), display);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        m_process.setProcessEnvironment(environment);
        m_process.start(executable, {QStringLiteral("--automation")});
    }
    ~Window() {
        m_process.write("quit\n");
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    // Waits for the first frame; false when none came.
    bool waitForFirstFrame() {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 60000) {
            if (m_buffer.contains("first-frame ")) {
                const auto newline = m_buffer.indexOf('\n', m_buffer.indexOf("first-frame "));
                if (newline >= 0) {
                    m_buffer.remove(0, newline + 1);
                    return true;
                }
            }
            if (!m_process.waitForReadyRead(1000) && m_process.state() == QProcess::NotRunning) return false;
            m_buffer += m_process.readAllStandardOutput();
        }
        return false;
    }

    // Sends one command and returns the line it printed (or "ok"), empty when none came.
    QString run(const QByteArray& command, int timeoutMs = 120000) {
        m_process.write(command + '\n');
        QString printed;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeoutMs) {
            while (!m_buffer.contains('\n')) {
                if (!m_process.waitForReadyRead(static_cast<int>(std::max<qint64>(1, timeoutMs - clock.elapsed())))) return {};
                m_buffer += m_process.readAllStandardOutput();
            }
            const auto newline = m_buffer.indexOf('\n');
            const QString line = QString::fromUtf8(m_buffer.left(newline));
            m_buffer.remove(0, newline + 1);
            if (line.startsWith(QStringLiteral("error"))) return line;
            if (line == QStringLiteral("ok ") + QString::fromUtf8(command)) return printed.isEmpty() ? QStringLiteral("ok") : printed;
            printed = line;
        }
        return {};
    }

    [[nodiscard]] std::optional<double> cpuSeconds() {
        sorvi::platform::LinuxProcessTable table;
        const auto record = table.read(m_process.processId(), sorvi::platform::ProcessTable::Detail::Listing);
        if (!record) return std::nullopt;
        return static_cast<double>(record->cpuTicks) / static_cast<double>(table.clockTicksPerSecond());
    }

    [[nodiscard]] std::optional<qint64> frames() {
        const QString line = run("frames");
        if (!line.startsWith(QStringLiteral("frames="))) return std::nullopt;
        return line.mid(7).toLongLong();
    }

    // The process's resident and proportional memory now, and its resident peak so far.
    [[nodiscard]] std::optional<Memory> memory() const {
        const QString proc = QStringLiteral("/proc/%1/").arg(m_process.processId());
        const auto kibibytes = [](const QString& path, const QByteArray& field) -> std::optional<double> {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
            for (const QByteArray& line : file.readAll().split('\n')) {
                if (line.startsWith(field)) return line.mid(field.size()).trimmed().split(' ').value(0).toDouble();
            }
            return std::nullopt;
        };
        const auto resident = kibibytes(proc + QStringLiteral("smaps_rollup"), "Rss:");
        const auto proportional = kibibytes(proc + QStringLiteral("smaps_rollup"), "Pss:");
        const auto peak = kibibytes(proc + QStringLiteral("status"), "VmHWM:");
        if (!resident || !proportional || !peak) return std::nullopt;
        return Memory{*resident / 1024, *proportional / 1024, *peak / 1024};
    }

private:
    QProcess m_process;
    QByteArray m_buffer;
};

struct Idle {
    double corePercent = 0;
    double framesPerSecond = 0;
};

// Measures `seconds` of doing nothing on the page the window shows now.
std::optional<Idle> measure(Window& window, int seconds) {
    const auto framesBefore = window.frames();
    const auto cpuBefore = window.cpuSeconds();
    QElapsedTimer clock;
    clock.start();
    if (window.run("wait " + QByteArray::number(seconds * 1000)).isEmpty()) return std::nullopt;
    const auto framesAfter = window.frames();
    const auto cpuAfter = window.cpuSeconds();
    const double elapsed = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    if (!framesBefore || !framesAfter || !cpuBefore || !cpuAfter || elapsed <= 0) return std::nullopt;
    return Idle{100.0 * (*cpuAfter - *cpuBefore) / elapsed, static_cast<double>(*framesAfter - *framesBefore) / elapsed};
}

// Stops the run; the window and the display close on the way out.
[[noreturn]] void fail(const std::string& what) { throw std::runtime_error(what); }

bool reportMemory(const Window& window, const char* when, double targetMiB) {
    const auto memory = window.memory();
    if (!memory) fail(std::string(when) + ": the memory figures could not be read");
    const bool met = memory->residentMiB <= targetMiB;
    std::printf("memory %-22s resident %6.1f MiB (target <= %.0f MiB: %s)  proportional %6.1f MiB  peak resident %6.1f MiB\n",
                when, memory->residentMiB, targetMiB, met ? "met" : "MISSED", memory->proportionalMiB,
                memory->peakResidentMiB);
    return met;
}

// Runs the whole measurement; true when every target was met.
bool measureWindow(int seconds, const QString& executable) {
    const sorvi::testing::VirtualDisplay display(1920, 1080);
    if (display.name().isEmpty()) fail("no virtual X display: " + display.problem().toStdString());
    sorvi::testing::TempDir home("sorvi-bench-idle");
    Window window(home, display.name(), executable);
    std::printf("%s on the virtual display %s\n", qPrintable(executable), qPrintable(display.name()));
    if (!window.waitForFirstFrame()) fail("the window drew no first frame");
    bool met = true;

    // The overview settles: the first report and the placeholders' fade.
    if (window.run("key Ctrl+1").isEmpty() || window.run("wait 8000").isEmpty()) fail("the window did not answer");
    met = reportMemory(window, "after start", 150) && met;

    struct Page {
        const char* name;
        bool changes;
    };
    const auto idleOn = [&](const Page& page) {
        const auto idle = measure(window, seconds);
        if (!idle) fail("no measurement");
        const double target = page.changes ? 3.0 : 2.0;
        const bool cpuMet = idle->corePercent < target;
        const bool framesMet = page.changes || idle->framesPerSecond == 0;
        met = met && cpuMet && framesMet;
        std::printf("%-34s %6.2f %% of one core (target < %.0f %%: %s)  %6.2f frames/s%s\n", page.name,
                    idle->corePercent, target, cpuMet ? "met" : "MISSED", idle->framesPerSecond,
                    page.changes ? "" : (framesMet ? " (target 0: met)" : " (target 0: MISSED)"));
    };
    idleOn({"overview (live status every 3 s)", true});

    // Every page once, each given the time to build and show its first state.
    int visited = 0;
    const auto features = sorvi::pluginhost::registeredFeatures().plugins;
    for (const std::string& id : sorvi::appmodel::builtInCatalogue()) {
        const auto feature = std::find_if(features.begin(), features.end(),
                                          [&id](const auto& registration) { return registration.metadata.id.rawValue == id; });
        if (feature == features.end()) fail("the feature " + id + " is not registered");
        if (!feature->metadata.hasPage) continue;
        // A row below the sidebar's fold is scrolled into view first.
        const QByteArray page = "plugin:" + QByteArray::fromStdString(id);
        const auto shown = [&] {
            return window.run("print window model.navigation.selection") ==
                   QStringLiteral("window.model.navigation.selection=") + QString::fromUtf8(page);
        };
        window.run("click sidebarRow-" + page);
        if (!shown()) {
            window.run("wheel sidebarPluginList 10");
            window.run("wait 800");  // the list glides to its end
            window.run("click sidebarRow-" + page);
        }
        if (!shown()) fail("the " + id + " page could not be opened from the sidebar");
        if (window.run("wait 3000").isEmpty()) fail("the window did not answer");
        ++visited;
    }
    for (const QByteArray& command : {QByteArray("click sidebarRow-market"), QByteArray("key Ctrl+,"),
                                      QByteArray("key Ctrl+1")}) {
        if (window.run(command) != QStringLiteral("ok") || window.run("wait 3000").isEmpty()) fail("the window did not answer");
    }
    if (window.run("wait 5000").isEmpty()) fail("the window did not answer");
    std::printf("visited %d feature pages, the market, Settings and the overview again\n", visited);
    met = reportMemory(window, "after every page", 200) && met;

    if (window.run("key Ctrl+,").isEmpty() || window.run("wait 8000").isEmpty()) fail("the window did not answer");
    idleOn({"settings (nothing changes)", false});
    return met;
}

}  // namespace

int runWindowIdleBench(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int seconds = 20;
    QString executable = QString::fromStdString(sorvi::testing::buildPath(SORVI_EXECUTABLE));
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--sorvi" && i + 1 < argc) {
            executable = QString::fromLocal8Bit(argv[++i]);
        } else {
            seconds = std::max(1, std::atoi(argv[i]));
        }
    }
    try {
        return measureWindow(seconds, executable) ? 0 : 2;
    } catch (const std::runtime_error& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
