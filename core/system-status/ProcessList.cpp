/*
 * Builds process rows from the text of a ps listing or live from the process table; both ways end
 * in makeRow, so command and name are derived alike. sample reads the pids, reuses names kept from
 * the previous call, works out the shares and then replaces the kept state. The kept ticks and
 * their time stamp are stored together under one lock, because the next call divides the tick
 * difference by the time between the two stamps.
 */
#include "core/system-status/ProcessList.h"

#include <algorithm>
#include <string>

#include "core/scan-model/UnicodeTrim.h"
#include "core/system-status/ProcessorMemory.h"
#include "core/system-status/StatusText.h"
#include "platform/Paths.h"
#include "platform/ProcReader.h"
#include "platform/ProcessTable.h"
#include "platform/TextFields.h"

namespace sorvi::status {
namespace {

// Splits at runs of spaces into at most `limit` fields; the last field keeps the rest of
// the line, inner spaces included.
std::vector<std::string_view> splitFields(std::string_view line, std::size_t limit) {
    std::vector<std::string_view> fields;
    std::size_t i = 0;
    // Stops one field short of the limit so that the remainder stays whole: with limit 5, "7 1 0.5
    // 0.1 /opt/My App" gives four numbers and "/opt/My App".
    while (i < line.size() && fields.size() + 1 < limit) {
        while (i < line.size() && line[i] == ' ') ++i;
        if (i >= line.size()) break;
        std::size_t start = i;
        while (i < line.size() && line[i] != ' ') ++i;
        fields.push_back(line.substr(start, i - start));
    }
    while (i < line.size() && line[i] == ' ') ++i;
    if (i < line.size()) fields.push_back(line.substr(i));
    return fields;
}

std::string lastPathComponent(const std::string& command) {
    std::string name(platform::lastPathComponent(command));
    // The name is therefore empty only when the command itself is.
    return name.empty() ? command : name;
}

SystemReport::ProcessInfo makeRow(std::int64_t pid, std::optional<std::int64_t> ppid, double cpu, double memory,
                                  std::string_view commandField) {
    SystemReport::ProcessInfo row;
    row.pid = pid;
    row.ppid = ppid;
    row.cpu = cpu;
    row.memory = memory;
    // Trimmed before the name is taken from it, since splitFields leaves trailing spaces in its
    // last field.
    row.command = scan::trimUnicode(commandField);
    row.name = lastPathComponent(*row.command);
    return row;
}

}  // namespace

std::optional<SystemReport::ProcessInfo> parseProcessLine(std::string_view line) {
    // Five columns must be tried first: split into four, "12 1 0.5 0.1 foo" would pass as cpu 1,
    // memory 0.5 and command "0.1 foo". In the other direction, "12 0.5 0.2 my tool" also splits
    // into five, but "my" is no memory figure, so it is read in four columns with the command "my
    // tool".
    const auto five = splitFields(line, 5);
    if (five.size() == 5) {
        auto pid = parseInteger(five[0]);
        auto ppid = parseInteger(five[1]);
        auto cpu = parseDecimal(five[2]);
        auto memory = parseDecimal(five[3]);
        if (pid && ppid && cpu && memory) return makeRow(*pid, ppid, *cpu, *memory, five[4]);
    }
    const auto four = splitFields(line, 4);
    if (four.size() == 4) {
        auto pid = parseInteger(four[0]);
        auto cpu = parseDecimal(four[1]);
        auto memory = parseDecimal(four[2]);
        if (pid && cpu && memory) return makeRow(*pid, std::nullopt, *cpu, *memory, four[3]);
    }
    return std::nullopt;
}

std::vector<SystemReport::ProcessInfo> parseProcessSnapshot(std::string_view text) {
    std::vector<SystemReport::ProcessInfo> rows;
    for (std::string_view line : platform::splitNonEmpty(text, "\n")) {
        if (auto row = parseProcessLine(line)) rows.push_back(std::move(*row));
    }
    return rows;
}

void sortBusiestFirst(std::vector<SystemReport::ProcessInfo>& rows) {
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
        return a.cpu.value_or(0.0) > b.cpu.value_or(0.0);
    });
}

ProcessListSampler::ProcessListSampler(platform::ProcessTable& table, const platform::ProcReader& proc,
                                       MonotonicClock clock)
    : m_table(table), m_proc(proc),
      m_clock(clock ? std::move(clock) : MonotonicClock([] { return std::chrono::steady_clock::now(); })) {}

ProcessListing ProcessListSampler::sample() {
    ProcessListing listing;
    auto pids = m_table.pids();
    if (!pids) return listing;
    // One stamp stands for the whole pass and becomes the start of the interval that the next call
    // measures.
    const auto now = m_clock();
    const double hz = static_cast<double>(m_table.clockTicksPerSecond());
    std::optional<double> uptime;
    if (auto text = m_proc.uptime()) {
        // The first number is the seconds since boot. Without a space, find returns npos and
        // substr keeps the whole text.
        const std::string_view first = std::string_view(*text).substr(0, text->find(' '));
        uptime = parseDecimal(first);
    }
    std::optional<std::int64_t> memTotal;
    if (auto text = m_proc.memInfo()) memTotal = parseMemInfo(*text).total;

    std::map<std::int64_t, Previous> known;
    {
        std::lock_guard lock(m_mutex);
        // A copy, so names can be looked up without the lock during the slow reads. The share
        // calculation below goes back to m_previous itself, which another call may have replaced
        // by then.
        known = m_previous;
    }
    std::vector<platform::ProcessRecord> records;
    records.reserve(pids->size());
    for (std::int64_t pid : *pids) {
        // A process seen before with the same start time and short name keeps its executable:
        // its exe link and command line are read once, not at every refresh. (A new program
        // started in place by exec gets a new short name, and so is read again.)
        auto record = m_table.read(pid, platform::ProcessTable::Detail::Stat);
        if (!record) continue;  // a process that just ended is skipped
        const auto seen = known.find(pid);
        if (seen != known.end() && seen->second.startTicks == record->startTicks && seen->second.comm == record->comm) {
            record->executable = seen->second.executable;
            record->firstArgument = seen->second.firstArgument;
        } else {
            // The second read replaces the whole record, so the ticks and names that are stored
            // come from the same read.
            record = m_table.read(pid, platform::ProcessTable::Detail::Listing);
            if (!record) continue;
        }
        records.push_back(std::move(record).value());
    }

    std::map<std::int64_t, Previous> current;
    {
        std::lock_guard lock(m_mutex);
        // Stays 0 on the first call and turns negative if an overlapping call has stored a later
        // stamp; in both cases the lifetime average is used below.
        const double elapsed =
            m_previousAt ? std::chrono::duration<double>(now - *m_previousAt).count() : 0.0;
        for (const platform::ProcessRecord& record : records) {
            double cpu = 0;
            auto previous = m_previous.find(record.pid);
            if (previous != m_previous.end() && previous->second.startTicks == record.startTicks && elapsed > 0 &&
                record.cpuTicks >= previous->second.cpuTicks) {
                // At 100 ticks a second, 150 more ticks over 2 seconds are 1.5 s of work, which
                // gives 75 percent. The test that the ticks have not gone down keeps this unsigned
                // subtraction from wrapping.
                cpu = static_cast<double>(record.cpuTicks - previous->second.cpuTicks) / hz / elapsed * 100.0;
            } else if (uptime) {
                // Start ticks count from boot: with an uptime of 1000 s, a start at 90000 and 100
                // ticks a second, the age is 100 s, and 500 ticks of work make 5 percent.
                const double age = *uptime - static_cast<double>(record.startTicks) / hz;
                if (age > 0) cpu = static_cast<double>(record.cpuTicks) / hz / age * 100.0;
            }
            const double memory = memTotal && *memTotal > 0
                                      ? static_cast<double>(record.rssBytes) / static_cast<double>(*memTotal) * 100.0
                                      : 0.0;
            std::string command = record.executable   ? *record.executable
                                  : record.firstArgument ? *record.firstArgument
                                                          : record.comm;
            SystemReport::ProcessInfo row = makeRow(record.pid, record.ppid, cpu, memory, command);
            // A short name is not a path and may hold a slash: "kworker/0:1" would otherwise be
            // listed as "0:1".
            if (!record.executable && !record.firstArgument) row.name = record.comm;
            listing.rows.push_back(std::move(row));
            listing.startTicks[record.pid] = record.startTicks;
            current[record.pid] =
                Previous{record.startTicks, record.cpuTicks, record.comm, record.executable, record.firstArgument};
        }
        // Replaced rather than merged, so processes that have ended drop out and the map does not
        // grow from call to call.
        m_previous = std::move(current);
        m_previousAt = now;
    }
    sortBusiestFirst(listing.rows);
    return listing;
}

}  // namespace sorvi::status
