// The open-session check of a Coding Agents clean, in paired rounds over SESSIONS session files
// in a temporary folder: the plan as the clean makes it (one look through every process of this
// user for all the sessions, then each session only if one is open) beside the plan asking
// about each session on its own (a look per session). Prints each round and the medians.
//
//   bench_coding_agents_open_check [SESSIONS] [ROUNDS]    # default 300 sessions, 5 rounds
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/BenchTiming.h"
#include "core/coding-agents/CodingAgentCleanupPlan.h"
#include "core/coding-agents/CodingAgentProcesses.h"
#include "platform/testing/TempDir.h"

namespace {

using namespace sorvi::codingagents;
using Clock = std::chrono::steady_clock;

using sorvi::bench::secondsOf;

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int runOpenCheckBench(int argc, char** argv) {
    const int sessions = argc > 1 ? std::atoi(argv[1]) : 300;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    sorvi::testing::TempDir root("sorvi-open-check-bench");
    const Date now = std::chrono::system_clock::now();
    const Date old = now - std::chrono::hours(24 * 60);
    std::vector<CodingAgentEntry::Member> members;
    for (int i = 0; i < sessions; ++i) {
        const std::string name = "projects/app/session-" + std::to_string(i) + ".jsonl";
        root.writeFile(name, "{\"type\":\"user\"}\n");
        members.emplace_back(root / name, 16, old);
    }
    const CodingAgentEntry history("claudeCode.history", "claudeCode", CodingAgentEntry::Kind::History, {"t", "t"},
                                   std::nullopt, members, root.path(), CodingAgentEntry::Handling::review(), std::nullopt,
                                   false);

    CodingAgentCleanupPlan::Checks oneLook;
    oneLook.isOpen = [](const std::string& path) { return CodingAgentProcesses::hasOpen({path}); };
    oneLook.anyOpen = [](const std::vector<std::string>& paths) { return CodingAgentProcesses::hasOpen(paths); };
    CodingAgentCleanupPlan::Checks eachSession = oneLook;
    eachSession.anyOpen = nullptr;

    std::vector<double> ours;
    std::vector<double> peer;
    std::printf("%d sessions\nround  one look  a look per session\n", sessions);
    for (int round = 0; round < rounds; ++round) {
        CodingAgentCleanupPlan::Plan a;
        CodingAgentCleanupPlan::Plan b;
        ours.push_back(secondsOf([&] { a = CodingAgentCleanupPlan::make({history}, 30, now, oneLook); }));
        peer.push_back(secondsOf([&] { b = CodingAgentCleanupPlan::make({history}, 30, now, eachSession); }));
        if (!(a == b) || a.toTrash.size() != static_cast<std::size_t>(sessions)) {
            std::fprintf(stderr, "the two plans differ\n");
            return 1;
        }
        std::printf("%5d  %7.3f s  %7.3f s\n", round, ours.back(), peer.back());
    }
    std::printf("median %7.3f s  %7.3f s\n", median(ours), median(peer));
    return 0;
}
