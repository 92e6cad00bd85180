// What the shown window costs while the person looks at it and does nothing: the Sorvi
// executable offscreen in a temporary home, on the overview (whose live status loop changes the
// cards every 3 s) and on the settings page (where nothing changes), each for a measuring span
// after the page settled. Reports the processor time as a share of one core and the frames the
// window drew per second, beside the targets: under 2 % of one core, and 0 frames a second on a
// page where nothing changes. Usage: bench_window_idle [seconds per page, default 20]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "platform/testing/BuildPath.h"
#include "bench/window/BenchHome.h"
#include "platform/ProcessTable.h"
#include "platform/testing/TempDir.h"

namespace {

class Window {
public:
    explicit Window(const sorvi::testing::TempDir& home) {
        const QString root = QString::fromStdString(home.path());
        home.writeFile("config/Sorvi/settings.json",
                       "{\"format\": \"sorvi-settings\", \"version\": 1, \"values\": {"
                       "\"plugins.installed\": {\"array\": [{\"string\": \"clean\"}]}, "
                       "\"plugins.onboardingVersion\": {\"int\": 3}}}\n");
        home.makeDir("runtime");
        QProcessEnvironment environment = benchHomeEnvironment(root);
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        }
        m_process.setProcessEnvironment(environment);
        m_process.start(QString::fromStdString(sorvi::testing::buildPath(SORVI_EXECUTABLE)), {QStringLiteral("--automation")});
    }
    ~Window() {
        m_process.write("quit\n");
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished();
        }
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
            if (!line.startsWith(QStringLiteral("first-frame"))) printed = line;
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

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    sorvi::testing::TempDir home("sorvi-bench-idle");
    Window window(home);
    struct Page {
        const char* name;
        QByteArray key;
        bool changes;
    };
    bool met = true;
    for (const Page& page : {Page{"overview (live status every 3 s)", "key Ctrl+1", true},
                             Page{"settings (nothing changes)", "key Ctrl+,", false}}) {
        // The page settles: the first report, the placeholders' fade and every value glide end.
        if (window.run(page.key).isEmpty() || window.run("wait 8000").isEmpty()) {
            std::fprintf(stderr, "the window did not answer\n");
            return 1;
        }
        const auto idle = measure(window, seconds);
        if (!idle) {
            std::fprintf(stderr, "%s: no measurement\n", page.name);
            return 1;
        }
        const bool cpuMet = idle->corePercent < 2.0;
        const bool framesMet = page.changes || idle->framesPerSecond == 0;
        met = met && cpuMet && framesMet;
        std::printf("%-34s %6.2f %% of one core (target < 2 %%: %s)  %6.2f frames/s%s\n", page.name, idle->corePercent,
                    cpuMet ? "met" : "MISSED", idle->framesPerSecond,
                    page.changes ? "" : (framesMet ? " (target 0: met)" : " (target 0: MISSED)"));
    }
    return met ? 0 : 2;
}
