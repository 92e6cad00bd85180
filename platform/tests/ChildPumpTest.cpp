#include "platform/ChildPump.h"

#include <signal.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Spawn.h"

namespace sorvi::platform {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

struct PumpedShell {
    SpawnedChild child;
    UniqueFd output;
    std::optional<siginfo_t> info;
};

PumpedShell startPumpedShell(const std::string& script) {
    auto output = makePipe();
    EXPECT_TRUE(output.ok());
    const std::vector<std::string> arguments{"-c", script};
    ChildSpawn request;
    request.program = "/bin/sh";
    request.arguments = arguments;
    request.standardOutput = output->write.get();
    auto spawned = spawnChild(request);
    EXPECT_TRUE(spawned.ok());
    PumpedShell shell{std::move(spawned).value(), std::move(output->read), std::nullopt};
    (void)setNonBlocking(shell.output.get());
    return shell;
}

ChildPumpHooks hooksFor(PumpedShell& shell, std::string& text, std::vector<int>& signals) {
    ChildPumpHooks hooks;
    hooks.output = shell.output.get();
    hooks.pidfd = shell.child.pidfd.get();
    hooks.onOutput = [&text](std::string_view chunk) { text.append(chunk); };
    hooks.reapIfEnded = [&shell] {
        if (!shell.info) shell.info = reapChild(shell.child.pid, shell.child.pidfd.get(), false);
        return shell.info.has_value();
    };
    hooks.signal = [&shell, &signals](int signo) {
        signals.push_back(signo);
        ::kill(shell.child.pid, signo);
    };
    return hooks;
}

// A stop request from another thread wakes a pump that waits without a timeout, and the child
// that ignores SIGTERM gets SIGKILL at the kill time, not before.
TEST(ChildPumpTest, StopFromAnotherThreadEscalatesAtTheGivenTimes) {
    auto shell = startPumpedShell("trap '' TERM; echo ready; while :; do sleep 0.05; done");
    std::string text;
    std::vector<int> signals;
    auto hooks = hooksFor(shell, text, signals);
    // The stop comes once the shell ignores SIGTERM (it says "ready" after setting the trap),
    // however slowly it starts.
    std::atomic<bool> ready{false};
    hooks.onOutput = [&text, &ready](std::string_view chunk) {
        text.append(chunk);
        if (text.find("ready\n") != std::string::npos) ready = true;
    };
    ChildPumpOptions options;
    options.escalation = ChildEscalation{100ms, 400ms};
    ChildPump pump(options);
    const auto started = Clock::now();
    std::thread stopper([&] {
        const auto deadline = Clock::now() + 60s;
        while (!ready && Clock::now() < deadline) std::this_thread::sleep_for(1ms);
        std::this_thread::sleep_until(started + 100ms);
        pump.requestStop();
    });
    const ChildPumpEnd end = pump.run(hooks);
    const auto elapsed = Clock::now() - started;
    stopper.join();
    EXPECT_TRUE(end.ended);
    EXPECT_TRUE(end.stopped);
    EXPECT_EQ(end.lastSignal, SIGKILL);
    EXPECT_EQ(signals, (std::vector<int>{SIGTERM, SIGKILL}));
    ASSERT_TRUE(shell.info.has_value());
    EXPECT_EQ(shell.info->si_code, CLD_KILLED);
    EXPECT_GE(elapsed, 500ms);
    EXPECT_EQ(text, "ready\n");
}

// A child that ends by itself is never signalled, and output a grandchild keeps open is waited
// for no longer than the drain time after the end; what the child wrote is all there.
TEST(ChildPumpTest, EndedChildIsNotSignalledAndALeftoverWriterIsNotWaitedFor) {
    auto shell = startPumpedShell("echo before; (sleep 5; echo late) & exit 0");
    std::string text;
    std::vector<int> signals;
    auto hooks = hooksFor(shell, text, signals);
    ChildPumpOptions options;
    options.escalation = ChildEscalation{0ms, 10ms};
    options.drainAfterEnd = 200ms;
    ChildPump pump(options);
    const auto started = Clock::now();
    const ChildPumpEnd end = pump.run(hooks);
    pump.requestStop();  // after the end: nothing happens
    EXPECT_TRUE(end.ended);
    EXPECT_FALSE(end.stopped);
    EXPECT_TRUE(signals.empty());
    EXPECT_LT(Clock::now() - started, 3s);
    EXPECT_EQ(text, "before\n");
}

}  // namespace
}  // namespace sorvi::platform
