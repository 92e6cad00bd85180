#include "core/app-previews/LocalOptimizeExecutor.h"

#include "core/app-previews/OptimizePreviewCatalog.h"
#include "platform/CommandRunner.h"
#include "platform/Paths.h"
#include "platform/SafeFs.h"
#include "platform/TreeWalker.h"

namespace sorvi::apppreviews {

namespace {

bool resetOptimizeFolder(const std::string& folder) {
    if (folder.empty() || platform::standardizePath(folder) != folder) return false;
    const auto status = platform::lstatPath(folder);
    if (!status) return status.error().code == ENOENT;
    if (!status->isDirectory()) return false;
    auto root = platform::SafeFs::openRoot(folder);
    if (!root) return false;
    const auto names = platform::listDirectoryNames(folder);
    if (!names) return false;
    bool complete = true;
    for (const auto& name : *names) {
        auto entry = platform::SafeFs::locate(root->get(), name);
        if (!entry) {
            complete = complete && entry.error().code == ENOENT;
            continue;
        }
        const auto removed = platform::SafeFs::remove(entry->parent.get(), entry->name, entry->stamp);
        complete = complete && removed && removed->complete();
    }
    return complete;
}

}  // namespace

LocalOptimizeExecutor::LocalOptimizeExecutor(OptimizeCommandTable table, platform::CommandRunner& runner,
                                             std::chrono::milliseconds stepTimeout)
    : m_table(std::move(table)), m_runner(runner), m_stepTimeout(stepTimeout) {}

OptimizeCommandTable LocalOptimizeExecutor::linuxCommandTable(const OptimizeSystemFacts& facts) {
    OptimizeCommandTable table;
    if (facts.dnsCacheServiceRunning) {
        table.emplace(OptimizePreviewCatalog::dnsStepID, OptimizeCommand{{facts.resolverControlProgram, "flush-caches"}});
    }
    if (!facts.thumbnailCache.empty()) {
        table.emplace(OptimizePreviewCatalog::thumbnailStepID, OptimizeFolderReset{facts.thumbnailCache});
    }
    return table;
}

bool LocalOptimizeExecutor::perform(const OptimizeAction& action) const {
    if (const auto* reset = std::get_if<OptimizeFolderReset>(&action)) return resetOptimizeFolder(reset->folder);
    const auto& argv = std::get<OptimizeCommand>(action).argv;
    if (argv.empty() || argv.front().empty() || argv.front().front() != '/') return false;
    platform::CommandRequest request;
    request.program = argv.front();
    request.arguments.assign(argv.begin() + 1, argv.end());
    request.timeout = m_stepTimeout;
    request.maxOutputBytes = 0;  // drained while the program runs, never kept
    request.maxErrorBytes = 0;
    const auto outcome = m_runner.run(request);
    return outcome && outcome->succeeded();
}

LocalOptimizeResult LocalOptimizeExecutor::run(const OptimizePreviewReport& report,
                                               const std::set<std::string>& skippedIDs) const {
    LocalOptimizeResult result;
    for (const auto& entry : report.entries) {
        if (skippedIDs.count(entry.id) != 0) {
            result.skipped.push_back(entry);
            continue;
        }
        const auto row = m_table.find(entry.id);
        if (!entry.safe || row == m_table.end()) {
            OptimizePreviewEntry unavailable = entry;
            unavailable.detail = OptimizePreviewCatalog::unavailableDetail();
            result.unavailable.push_back(std::move(unavailable));
        } else if (perform(row->second)) {
            result.completed.push_back(entry);
        } else {
            result.failed.push_back(entry);
        }
    }
    return result;
}

std::string optimizeResultLine(const LocalOptimizeResult& result, bool chinese) {
    std::vector<std::string> pieces;
    const std::string completed = std::to_string(result.completed.size());
    pieces.push_back(chinese ? "已完成 " + completed + " 项" : "Completed " + completed);
    if (!result.skipped.empty()) {
        const std::string skipped = std::to_string(result.skipped.size());
        pieces.push_back(chinese ? "按保护项跳过 " + skipped + " 项" : "skipped " + skipped + " safeguarded");
    }
    if (!result.failed.empty()) {
        std::string names;
        for (const auto& entry : result.failed) {
            if (!names.empty()) names += chinese ? "、" : ", ";
            names += entry.name;
        }
        pieces.push_back(names + (chinese ? " 没有成功" : " did not succeed"));
    }
    std::string line;
    for (const auto& piece : pieces) {
        if (!line.empty()) line += chinese ? "，" : ", ";
        line += piece;
    }
    return line + (chinese ? "。" : ".");
}

}  // namespace sorvi::apppreviews
