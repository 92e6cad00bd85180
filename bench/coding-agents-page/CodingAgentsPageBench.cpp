// The Coding Agents page's derived values on a generated report of 50 agents, 2,000 entries and
// 200,000 members (every fourth entry a history of dated sessions): the recompute after a new
// report or retention period (entry figures and page figures), the recompute after a selection
// toggle (page figures over the kept entry figures, as the page state does), and the entry rows'
// note lines of one bucket. Median and worst of ROUNDS rounds, in milliseconds.
//
//   bench_coding_agents_page [ROUNDS]    # default 30
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "plugins/coding-agents/CodingAgentsPage.h"
#include "plugins/coding-agents/CodingAgentsPageTexts.h"

namespace {

using namespace sorvi::codingagentsfeature;
using Clock = std::chrono::steady_clock;
using Kind = CodingAgentEntry::Kind;
using Handling = CodingAgentEntry::Handling;
using Member = CodingAgentEntry::Member;

// The bench prints the product of these three as its member count, 50 * 40 * 100 = 200,000,
// without counting, so generated() must give every entry exactly kMembersPerEntry members.
constexpr int kAgents = 50;
constexpr int kEntriesPerAgent = 40;
constexpr int kMembersPerEntry = 100;

// Nothing here is random: sizes and ages follow from the loop indices, and dates are set back from
// `now`, so runs on different days measure the same spread of ages.
CodingAgentReport generated(Date now) {
    std::vector<CodingAgentReport::Agent> agents;
    std::vector<CodingAgentEntry> entries;
    for (int a = 0; a < kAgents; ++a) {
        const std::string agent = "agent" + std::to_string(a);
        std::int64_t total = 0;
        for (int e = 0; e < kEntriesPerAgent; ++e) {
            // The remainder of e picks the kind of entry: 0 is a history to review, 1 a kept
            // cache, 2 and 3 suggested caches. With 40 entries an agent gets 10, 10 and 20 of
            // them.
            const bool history = e % 4 == 0;
            std::vector<Member> members;
            members.reserve(kMembersPerEntry);
            for (int m = 0; m < kMembersPerEntry; ++m) {
                const std::int64_t bytes = 1000 + m * 37 + e;
                total += bytes;
                // The age in days is (m * 7 + e) % 120. As 7 and 120 share no factor, the 100
                // members of an entry get 100 different ages, on both sides of the 30 and 90 days
                // used below: for e = 0, member 5 is 35 days old and member 18 is 126 % 120 = 6.
                members.emplace_back("/home/you/." + agent + "/e" + std::to_string(e) + "/m" + std::to_string(m), bytes,
                                     now - std::chrono::hours(24 * ((m * 7 + e) % 120)));
            }
            const Handling handling = history ? Handling::review()
                                    : e % 4 == 1 ? Handling::kept({"保留", "kept"})
                                                 : Handling::suggested();
            entries.emplace_back(agent + "-" + std::to_string(e), agent, history ? Kind::History : Kind::Cache,
                                 LocalizedText{"条目", "Entry"}, std::nullopt, std::move(members),
                                 "/home/you/." + agent + "/e" + std::to_string(e), handling, std::nullopt, false);
        }
        agents.emplace_back(agent, LocalizedText{agent, agent}, CodingAgentReport::Agent::State::Installed, total,
                            std::nullopt);
    }
    return CodingAgentReport(std::move(agents), std::move(entries), now, true);
}

// Only the call of `work` lies between the two clock readings. The samples come back in ascending
// order, not in round order, which report() relies on.
template <typename Work>
std::vector<double> timed(int rounds, Work&& work) {
    std::vector<double> out;
    for (int i = 0; i < rounds; ++i) {
        const auto start = Clock::now();
        work(i);
        out.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Needs at least one sample, sorted ascending. For an even count the median is the upper of the
// two middle values, index 15 of 30.
void report(const char* name, const std::vector<double>& sorted) {
    std::printf("%-34s median %8.3f ms   worst %8.3f ms\n", name, sorted[sorted.size() / 2], sorted.back());
}

}  // namespace

int runCodingAgentsPageBench(int argc, char** argv) {
    // Text that is not a number gives 0 from atoi; the lower bound of 1 keeps report() from
    // indexing an empty vector.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
    const CodingAgentReport scanned = generated(std::chrono::system_clock::now());
    std::printf("report: %zu agents, %zu entries, %d members; %d rounds\n", scanned.agents().size(),
                scanned.entries().size(), kAgents * kEntriesPerAgent * kMembersPerEntry, rounds);

    // The inputs point at `scanned`, which therefore has to outlive them.
    PageInputs inputs{&scanned, 30, CodingAgentBucket::Suggested, scanned.defaultSelection(), std::nullopt};
    EntryFigures entries = CodingAgentsPage::entryFigures(scanned, 30);
    // Takes a size from every timed result and is printed at the end, so the compiler cannot drop
    // the work as unused.
    std::size_t sink = 0;

    report("recompute (report or retention)", timed(rounds, [&](int i) {
               // Alternating the period means each round after the first recomputes for a
               // different one than the round before.
               inputs.retentionDays = i % 2 == 0 ? 30 : 90;
               entries = CodingAgentsPage::entryFigures(scanned, inputs.retentionDays);
               sink += CodingAgentsPage::pageFigures(inputs, entries).effectiveSelection.size();
           }));
    // An even number of rounds ends on 90 days, so both the period and the entry figures are set
    // back to 30 together.
    inputs.retentionDays = 30;
    entries = CodingAgentsPage::entryFigures(scanned, 30);
    report("selection toggle", timed(rounds, [&](int i) {
               // Steps of 7 reach entries 0, 7, 14, 21, whose remainders by 4 are 0, 3, 2, 1, so
               // the toggles pass through all kinds of entry.
               const std::string& id = scanned.entries()[static_cast<std::size_t>(i * 7) % scanned.entries().size()].id();
               // The selection carries over, so each round toggles on top of the earlier ones.
               inputs.selection = CodingAgentsPage::toggled(std::move(inputs.selection), id, &scanned, entries);
               sink += CodingAgentsPage::pageFigures(inputs, entries).effectiveSelection.size();
           }));
    inputs.bucket = CodingAgentBucket::Review;
    // Computed outside the clock, so the last figure covers the note lines alone.
    const PageFigures review = CodingAgentsPage::pageFigures(inputs, entries);
    report("note lines of the review bucket", timed(rounds, [&](int) {
               for (const AgentGroupFigures& group : review.groups) {
                   for (const std::size_t i : group.entries) {
                       sink += CodingAgentsPageTexts::noteLine(scanned.entries()[i], 30, scanned.generatedAt(),
                                                               sorvi::scan::CleanupDestination::Permanent,
                                                               AppResolvedLanguage::English)
                                   .size();
                   }
               }
           }));
    std::printf("(checksum %zu)\n", sink);
    return 0;
}
