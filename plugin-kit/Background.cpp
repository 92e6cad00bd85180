#include "plugin-kit/Background.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMetaObject>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>

#include "platform/ThreadPriority.h"

namespace sorvi::pluginkit {

namespace {

// Low-priority threads run at this niceness. Qt's thread priorities leave a thread of the
// normal scheduling class where it was on Linux, so the niceness is set on the thread itself.
constexpr int backgroundLowNiceness = 10;

void waitForBackgroundPoolsAtExit();

// The pools live as long as the process; the application object waits a little for their work
// when it is destroyed (exitGraceMs). Work often waits (the disk, the network, a
// removal), so both pools are wide: a call gets a thread at once rather than queueing behind a
// long one (a task, a removal, a measurement) that has nothing to do with it.
QThreadPool& backgroundPool(BackgroundPriority priority) {
    static QThreadPool* const normal = [] {
        auto* pool = new QThreadPool;
        pool->setMaxThreadCount(std::max(64, 4 * QThread::idealThreadCount()));
        qAddPostRoutine(waitForBackgroundPoolsAtExit);
        return pool;
    }();
    static QThreadPool* const low = [] {
        auto* pool = new QThreadPool;
        pool->setMaxThreadCount(std::max(16, QThread::idealThreadCount()));
        return pool;
    }();
    return priority == BackgroundPriority::Low ? *low : *normal;
}

// Work still running a few seconds after the application object went is left to the process's
// end, as detached work always was: a call that waits on the main thread (gone by now) would
// otherwise hold the process forever, and quitting during a cleanup must end the application.
constexpr int exitGraceMs = 3000;

struct ExitHolds {
    std::mutex lock;
    std::condition_variable released;
    int count = 0;
};

ExitHolds& exitHolds() {
    static auto* const holds = new ExitHolds;  // lives as long as the process
    return *holds;
}

void waitForExitHolds() {
    ExitHolds& holds = exitHolds();
    std::unique_lock lock(holds.lock);
    if (holds.count == 0) return;
    std::fputs("Sorvi: finishing a cleanup before quitting\n", stderr);
    holds.released.wait(lock, [&] { return holds.count == 0; });
}

std::atomic<bool> s_quitting{false};

// Work under an exit hold is waited for to its end, before and after the grace of the rest: work
// that starts a removal within the grace sees that removal finished too. Removals stop between
// items from here on (applicationQuitting).
void waitForBackgroundPoolsAtExit() {
    s_quitting.store(true);
    waitForExitHolds();
    // Work still running after the grace ends with the process, as the exit holds allow.
    (void)waitForBackgroundWork(exitGraceMs);
    waitForExitHolds();
}

// Lowers the calling thread once; a low-priority pool thread keeps the lowered priority for
// its whole life, and runs nothing else. A thread that cannot be lowered runs the work as it is.
void lowerThisThread() {
    thread_local bool lowered = false;
    if (lowered) return;
    lowered = true;
    (void)platform::lowerThreadPriority(backgroundLowNiceness);
}

}  // namespace

namespace background_detail {

bool onMainThread() {
    const QCoreApplication* application = QCoreApplication::instance();
    return application != nullptr && QThread::currentThread() == application->thread();
}

void start(BackgroundPriority priority, std::function<void()> job) {
    if (priority == BackgroundPriority::Low) {
        backgroundPool(priority).start([job = std::move(job)] {
            lowerThisThread();
            job();
        });
    } else {
        backgroundPool(priority).start(std::move(job));
    }
}

void post(std::function<void()> call) {
    if (QCoreApplication* application = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(application, std::move(call), Qt::QueuedConnection);
    }
}

}  // namespace background_detail

bool waitForBackgroundWork(int msecs) {
    const QDeadlineTimer deadline(msecs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(msecs));
    bool idle = true;
    for (const BackgroundPriority priority : {BackgroundPriority::Normal, BackgroundPriority::Low}) {
        const qint64 left = deadline.remainingTime();  // -1: no deadline
        idle = backgroundPool(priority).waitForDone(static_cast<int>(left < 0 ? -1 : left)) && idle;
    }
    return idle;
}

struct BackgroundWorkGroup::State {
    std::mutex lock;
    std::condition_variable ended;
    int running = 0;
};

BackgroundWorkGroup::BackgroundWorkGroup() : m_state(std::make_shared<State>()) {}

std::shared_ptr<void> BackgroundWorkGroup::enter() const {
    {
        const std::lock_guard lock(m_state->lock);
        ++m_state->running;
    }
    return {nullptr, [state = m_state](void*) {
                const std::lock_guard lock(state->lock);
                if (--state->running == 0) state->ended.notify_all();
            }};
}

void BackgroundWorkGroup::waitForEnd() const {
    std::unique_lock lock(m_state->lock);
    m_state->ended.wait(lock, [&] { return m_state->running == 0; });
}

bool applicationQuitting() noexcept { return s_quitting.load(); }

ExitHold::ExitHold() {
    // The pools register the wait at exit when first made.
    (void)backgroundPool(BackgroundPriority::Normal);
    const std::lock_guard lock(exitHolds().lock);
    ++exitHolds().count;
}

ExitHold::~ExitHold() {
    ExitHolds& holds = exitHolds();
    const std::lock_guard lock(holds.lock);
    if (--holds.count == 0) holds.released.notify_all();
}

int ExitHold::count() {
    const std::lock_guard lock(exitHolds().lock);
    return exitHolds().count;
}

}  // namespace sorvi::pluginkit
