#pragma once

// The cases every road that removes a person's selection is run through: five chosen files, of
// which another program edits or removes some after the scan and before the plan is made, and
// some between the plan and the executor's check before any removal. Each changed file is
// answered alone with its own reason, however many there are and whichever step finds them,
// and the untouched files go.

#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "core/cleanup/CleanupPlanError.h"
#include "core/cleanup/CleanupReceipt.h"
#include "core/scan-model/ReceiptReason.h"
#include "platform/Paths.h"

namespace sorvi::cleanup::testsupport {

// What another program does to a chosen file.
enum class SelectionChange {
    Edited,   // rewritten with other content, longer than before
    Removed,  // unlinked
    Linked,   // replaced by a symbolic link to a file beside it
};

struct SelectionChangeCase {
    const char* name;
    // By file number (0 to 4): changed after the scan, before the plan is made.
    std::vector<std::pair<int, SelectionChange>> beforePlan;
    // Changed once the first plan to reach the executor is stored and approved, before its check.
    std::vector<std::pair<int, SelectionChange>> beforeCheck;
};

inline constexpr int kSelectionFileCount = 5;

inline std::string selectionFileName(int number) { return "chosen-" + std::to_string(number) + ".txt"; }

// The content each chosen file is written with before its scan.
inline std::string selectionFileContent(int number) { return "chosen file " + std::to_string(number) + "\n"; }

inline const std::vector<SelectionChangeCase>& selectionChangeCases() {
    using enum SelectionChange;
    static const std::vector<SelectionChangeCase> cases = {
        {"nothing changed", {}, {}},
        {"one edited before the plan", {{2, Edited}}, {}},
        {"two edited before the plan", {{1, Edited}, {3, Edited}}, {}},
        {"three edited before the plan", {{0, Edited}, {2, Edited}, {4, Edited}}, {}},
        {"two removed before the plan", {{1, Removed}, {4, Removed}}, {}},
        {"one replaced by a link and one edited before the plan", {{0, Linked}, {3, Edited}}, {}},
        {"one edited before the check", {}, {{3, Edited}}},
        {"two edited before the check", {}, {{0, Edited}, {3, Edited}}},
        {"three edited before the check", {}, {{1, Edited}, {2, Edited}, {4, Edited}}},
        {"two removed before the check", {}, {{0, Removed}, {2, Removed}}},
        {"two before the plan, one before the check", {{1, Edited}, {4, Removed}}, {{2, Edited}}},
        {"every file, three before the plan and two before the check", {{0, Edited}, {1, Edited}, {2, Removed}},
         {{3, Removed}, {4, Edited}}},
    };
    return cases;
}

// Makes the change the way another program would: `path` is rewritten in place (new size and
// modification time, same inode), unlinked, or replaced by a link to a new file beside it (which
// stays whatever the road does).
inline void changeSelectionFile(const std::string& path, SelectionChange change) {
    if (change == SelectionChange::Removed) {
        if (::unlink(path.c_str()) != 0) throw std::runtime_error("could not remove " + path);
        return;
    }
    if (change == SelectionChange::Linked) {
        const std::string target = path + ".link-target";
        std::ofstream(target, std::ios::binary) << "the file a link put in the chosen file's place leads to\n";
        if (::unlink(path.c_str()) != 0 || ::symlink(target.c_str(), path.c_str()) != 0) {
            throw std::runtime_error("could not replace " + path + " by a link");
        }
        return;
    }
    // Rewritten in place: the same inode, another size and a later modification time.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << "rewritten in place by another program after the scan\n";
    if (!file.flush()) throw std::runtime_error("could not rewrite " + path);
}

inline void changeSelectionFiles(const std::string& folder, const std::vector<std::pair<int, SelectionChange>>& changes) {
    for (const auto& [number, change] : changes) changeSelectionFile(folder + "/" + selectionFileName(number), change);
}

using SelectionOutcomes = std::map<std::string, std::pair<CleanupItemResult, std::string>>;

// What each chosen file must come to, by name: a file edited before the plan is skipped as
// "changed since scan", one replaced by a link then as "symbolic link", one edited after it fails as changed after the cleanup was
// prepared (the advice to scan again), one removed at either step is skipped as "missing", and the others go.
inline SelectionOutcomes expectedSelectionOutcomes(const SelectionChangeCase& c) {
    SelectionOutcomes expected;
    for (int number = 0; number < kSelectionFileCount; ++number) {
        expected[selectionFileName(number)] = {CleanupItemResult::Succeeded, ""};
    }
    const auto missing = std::pair(CleanupItemResult::Skipped, scan::ReceiptReasons::stored(scan::ReceiptReason::Missing));
    for (const auto& [number, change] : c.beforePlan) {
        const scan::ReceiptReason reason = change == SelectionChange::Removed  ? scan::ReceiptReason::Missing
                                           : change == SelectionChange::Linked ? scan::ReceiptReason::SymbolicLink
                                                                               : scan::ReceiptReason::ChangedSinceScan;
        expected[selectionFileName(number)] = {CleanupItemResult::Skipped, scan::ReceiptReasons::stored(reason)};
    }
    for (const auto& [number, change] : c.beforeCheck) {
        expected[selectionFileName(number)] =
            change == SelectionChange::Removed
                ? missing
                : std::pair(CleanupItemResult::Failed, scan::ReceiptReasons::stored(scan::ReceiptReason::ChangedBeforeRemoval));
    }
    return expected;
}

// The outcomes a road's receipts tell, by file name.
inline SelectionOutcomes selectionOutcomes(const std::vector<CleanupItemReceipt>& receipts) {
    SelectionOutcomes outcomes;
    for (const CleanupItemReceipt& item : receipts) {
        outcomes[platform::lastComponent(item.path)] = {item.result, item.reason.value_or("")};
    }
    return outcomes;
}

}  // namespace sorvi::cleanup::testsupport
