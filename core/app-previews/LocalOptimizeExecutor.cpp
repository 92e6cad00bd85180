/*
 * Carries out the steps of a report and words what came of them. `run` finds each entry's action
 * in the command table by id and passes it to `perform`, which either empties a folder or runs a
 * program through the command runner. Both roads give one kind of outcome, so `run` sorts steps
 * into lists without knowing which was taken. A step that is not done whole leaves a shortfall
 * stored under its id, and `optimizeResultLine` finds it again by that id when it builds the
 * sentence.
 */
#include "core/app-previews/LocalOptimizeExecutor.h"

#include "core/app-previews/OptimizePreviewCatalog.h"
#include "core/scan-model/ListSeparator.h"
#include "platform/CommandRunner.h"
#include "platform/Paths.h"
#include "platform/SafeFs.h"
#include "platform/TreeWalker.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace sorvi::apppreviews {

namespace {

// The system's reason of an error: its own message, else the errno text.
std::string causeOf(const platform::Error& error) {
    if (!error.message.empty()) return error.message;
    if (error.code != 0) return std::strerror(error.code);
    // Last resort, when there is neither a message nor an errno: the failed operation's name.
    return error.operation;
}

// Keeps the first cause met: the one the result line names.
void noteCause(OptimizeStepShortfall& shortfall, std::string subject, std::string cause) {
    // The test is on the cause, so a call with an empty cause leaves the slot open and a later one
    // replaces its subject too.
    if (!shortfall.cause.empty()) return;
    shortfall.subject = std::move(subject);
    shortfall.cause = std::move(cause);
}

OptimizeStepOutcome failedOn(std::string subject, std::string cause) {
    OptimizeStepOutcome outcome{OptimizeStepOutcome::Kind::Failed, {}};
    noteCause(outcome.shortfall, std::move(subject), std::move(cause));
    return outcome;
}

// Empties the folder entry by entry: what went and what stayed are counted, and the first
// failure is kept with the entry it is about (a path below the folder). Done when nothing
// stayed, partial when something went and something stayed, failed when nothing went.
OptimizeStepOutcome resetOptimizeFolder(const std::string& folder) {
    // A path that `standardizePath` would rewrite is refused before any entry is listed or
    // removed.
    if (folder.empty() || platform::standardizePath(folder) != folder) {
        return failedOn(folder, "not an absolute standard path");
    }
    // lstat reports on a link itself, so a symlink in place of the folder is not a directory and
    // ends at the ENOTDIR answer below.
    const auto status = platform::lstatPath(folder);
    if (!status) {
        // A missing folder gives the default outcome, which is Done with an empty shortfall.
        if (status.error().code == ENOENT) return {};
        return failedOn(folder, causeOf(status.error()));
    }
    if (!status->isDirectory()) return failedOn(folder, std::strerror(ENOTDIR));
    auto root = platform::SafeFs::openRoot(folder);
    if (!root) return failedOn(folder, causeOf(root.error()));
    // The names are gathered before the first removal, so the loop does not walk a listing that it
    // is changing.
    const auto names = platform::listDirectoryNames(folder);
    if (!names) return failedOn(folder, causeOf(names.error()));
    OptimizeStepOutcome outcome;
    OptimizeStepShortfall& shortfall = outcome.shortfall;
    for (const auto& name : *names) {
        // Each name is looked up from the opened root, and `remove` gets the parent handle, name
        // and stamp found there instead of a path string.
        auto entry = platform::SafeFs::locate(root->get(), name);
        if (!entry) {
            if (entry.error().code == ENOENT) continue;  // gone already: nothing stayed
            ++shortfall.stayed;
            noteCause(shortfall, name, causeOf(entry.error()));
            continue;
        }
        const auto removed = platform::SafeFs::remove(entry->parent.get(), entry->name, entry->stamp);
        if (!removed) {
            ++shortfall.stayed;
            noteCause(shortfall, name, causeOf(removed.error()));
            continue;
        }
        // Added before the completeness test, so a subfolder that went only in part still counts
        // for what it lost. These are files plus directories: 3 and 1 add 4, which can exceed the
        // number of names listed.
        shortfall.removed += removed->removedFiles + removed->removedDirectories;
        if (removed->complete()) continue;
        // Every entry that could not be removed stayed; an entry left only because something
        // inside it stayed is not counted again.
        shortfall.stayed += std::max<std::int64_t>(removed->failureCount, 1);
        // The floor of 1 above keeps an incomplete removal that reports no failures from ending as
        // Done.
        if (!removed->failures.empty()) {
            const auto& first = removed->failures.front();
            // An empty relative path means the failure is about the entry itself. Otherwise the
            // two are joined: "large" and "a.png" give "large/a.png".
            noteCause(shortfall, first.relativePath.empty() ? name : name + "/" + first.relativePath,
                      causeOf(first.error));
        } else {
            noteCause(shortfall, name, std::strerror(ENOTEMPTY));
        }
    }
    // Done returns a fresh outcome, so the removed count is dropped. Otherwise 5 removed and 2
    // stayed is Partial, while 0 removed and 2 stayed is Failed.
    if (shortfall.stayed == 0 && shortfall.cause.empty()) return {};
    outcome.kind = shortfall.removed > 0 ? OptimizeStepOutcome::Kind::Partial : OptimizeStepOutcome::Kind::Failed;
    return outcome;
}

}  // namespace

// The runner is held by reference and must outlive this object; the table is owned.
LocalOptimizeExecutor::LocalOptimizeExecutor(OptimizeCommandTable table, platform::CommandRunner& runner,
                                             std::chrono::milliseconds stepTimeout)
    : m_table(std::move(table)), m_runner(runner), m_stepTimeout(stepTimeout) {}

// Leaving a row out is how a fact turns a step off: `run` then lists the entry as unavailable. The
// dock step gets no row whatever the facts say.
OptimizeCommandTable LocalOptimizeExecutor::linuxCommandTable(const OptimizeSystemFacts& facts) {
    OptimizeCommandTable table;
    if (facts.dnsCacheServiceRunning) {
        // The program path is taken as given here; `perform` refuses it unless it starts with a
        // slash.
        table.emplace(OptimizePreviewCatalog::dnsStepID, OptimizeCommand{{facts.resolverControlProgram, "flush-caches"}});
    }
    if (!facts.thumbnailCache.empty()) {
        table.emplace(OptimizePreviewCatalog::thumbnailStepID, OptimizeFolderReset{facts.thumbnailCache});
    }
    return table;
}

OptimizeStepOutcome LocalOptimizeExecutor::perform(const OptimizeAction& action) const {
    if (const auto* reset = std::get_if<OptimizeFolderReset>(&action)) return resetOptimizeFolder(reset->folder);
    const auto& argv = std::get<OptimizeCommand>(action).argv;
    // The order matters: `front()` needs a non-empty vector, and the first character needs a
    // non-empty string.
    if (argv.empty() || argv.front().empty() || argv.front().front() != '/') {
        return failedOn(argv.empty() ? std::string() : argv.front(), "a relative program path is never run");
    }
    // Messages name the program by its last component, so "/usr/bin/resolvectl" is shown as
    // "resolvectl".
    const std::string program = platform::lastComponent(argv.front());
    platform::CommandRequest request;
    request.program = argv.front();
    request.arguments.assign(argv.begin() + 1, argv.end());
    request.timeout = m_stepTimeout;
    request.maxOutputBytes = 0;  // drained while the program runs, never kept
    request.maxErrorBytes = 0;
    const auto outcome = m_runner.run(request);
    // There is no ending to report here, so the error's description becomes the cause and both the
    // exit status and the signal stay unset.
    if (!outcome) return failedOn(program, outcome.error().describe());
    if (outcome->succeeded()) return {};
    // A timeout is told as text. The other two endings leave the switch and are stored below as
    // numbers, which `causeText` words later in the chosen language.
    switch (outcome->ending) {
    case platform::CommandEnding::TimedOut: return failedOn(program, "timed out");
    case platform::CommandEnding::Signalled:
    case platform::CommandEnding::Exited: break;
    }
    OptimizeStepOutcome failed{OptimizeStepOutcome::Kind::Failed, {}};
    failed.shortfall.subject = program;
    if (outcome->ending == platform::CommandEnding::Signalled) {
        failed.shortfall.signal = outcome->signal;
    } else {
        failed.shortfall.exitStatus = outcome->exitCode;
    }
    return failed;
}

LocalOptimizeResult LocalOptimizeExecutor::run(const OptimizePreviewReport& report,
                                               const std::set<std::string>& skippedIDs) const {
    LocalOptimizeResult result;
    for (const auto& entry : report.entries) {
        // Tested before safety and the table, so an id on the skip list ends up in `skipped` even
        // when it could not run here.
        if (skippedIDs.count(entry.id) != 0) {
            result.skipped.push_back(entry);
            continue;
        }
        const auto row = m_table.find(entry.id);
        if (!entry.safe || row == m_table.end()) {
            // The report is const, so the detail is replaced on a copy.
            OptimizePreviewEntry unavailable = entry;
            unavailable.detail = OptimizePreviewCatalog::unavailableDetail();
            result.unavailable.push_back(std::move(unavailable));
        } else {
            // Blocks until the step ends. A failure is recorded and the loop goes on to the next
            // entry.
            OptimizeStepOutcome outcome = perform(row->second);
            if (outcome.kind == OptimizeStepOutcome::Kind::Done) {
                result.completed.push_back(entry);
                continue;
            }
            (outcome.kind == OptimizeStepOutcome::Kind::Partial ? result.partial : result.failed).push_back(entry);
            // `perform` does not know the step id, so it is filled in here; without it
            // `shortfallOf` would not find the record.
            outcome.shortfall.id = entry.id;
            result.shortfalls.push_back(std::move(outcome.shortfall));
        }
    }
    return result;
}

std::string optimizeResultLine(const LocalOptimizeResult& result, bool chinese) {
    std::vector<std::string> pieces;
    const std::string completed = std::to_string(result.completed.size());
    // Pushed even when the count is 0, so the line has a first piece. One completed and one
    // skipped step give "Completed 1, skipped 1 safeguarded."
    pieces.push_back(chinese ? "已完成 " + completed + " 项" : "Completed " + completed);
    if (!result.skipped.empty()) {
        const std::string skipped = std::to_string(result.skipped.size());
        pieces.push_back(chinese ? "按保护项跳过 " + skipped + " 项" : "skipped " + skipped + " safeguarded");
    }
    for (const auto& entry : result.partial) {
        if (const auto* shortfall = result.shortfallOf(entry.id)) {
            pieces.push_back(optimizeShortfallText(entry.name, *shortfall, true, chinese));
        } else {
            // `run` stores a shortfall for each partial step; this wording serves a result that
            // holds none.
            pieces.push_back(entry.name + (chinese ? " 只完成了一部分" : " partly done"));
        }
    }
    // Failed steps without a known cause are named together; each one with a cause on its own.
    std::vector<std::string> names;
    for (const auto& entry : result.failed) {
        if (const auto* shortfall = result.shortfallOf(entry.id)) {
            pieces.push_back(optimizeShortfallText(entry.name, *shortfall, false, chinese));
            continue;
        }
        names.push_back(entry.name);
    }
    if (!names.empty()) {
        pieces.push_back(scan::joinedList(names, chinese ? scan::AppResolvedLanguage::Chinese : scan::AppResolvedLanguage::English) +
                         (chinese ? " 没有成功" : " did not succeed"));
    }
    std::string line;
    for (const auto& piece : pieces) {
        // An empty line means the first piece, which takes no separator.
        if (!line.empty()) line += chinese ? "，" : ", ";
        line += piece;
    }
    return line + (chinese ? "。" : ".");
}

}  // namespace sorvi::apppreviews
