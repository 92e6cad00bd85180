/*
 * Decides what a review row shows, says and allows, and which selected paths a list really
 * commits. Most rules read an item's deletion disposition: isSelectable accepts only the allowed
 * kind, reason words the cause, and forItem withholds the preview. ReviewSelection::of applies
 * isSelectable to a whole list, so the count and the committed paths follow the same rule as the
 * single row. The text helpers take ready strings and leave the choice of reason and size to the
 * caller.
 */
#include "ui-kit/rules/ReviewRowRules.h"

#include <unordered_set>

#include "platform/Paths.h"

namespace sorvi::kit {

ReviewActionAvailability ReviewActionAvailability::forItem(scan::ScanItemKind kind,
                                                           const scan::DeletionDisposition& disposition) noexcept {
    // A symbolic link is held back even when its disposition would allow deletion. The values
    // below are canReveal, canPreview and isProtected, in that order.
    if (kind == scan::ScanItemKind::SymbolicLink ||
        disposition.kind() == scan::DeletionDisposition::Kind::Blocked) {
        return {true, false, true};
    }
    return {true, true, false};
}

const scan::LocalizedText& reviewText(ReviewText text) {
    // The texts are built once, on the first call, and live until the program ends, so callers may
    // keep the returned reference.
    static const scan::LocalizedText quickLook{"快速查看", "Quick Look"};
    static const scan::LocalizedText show{"在文件管理器中显示", "Show in File Manager"};
    static const scan::LocalizedText rowHint{"点整行切换选择；使用眼睛按钮快速查看，或用右侧按钮在文件管理器中显示。",
                                             "Click to toggle selection. Use the eye button for Quick Look, or the "
                                             "side button to show in the file manager."};
    static const scan::LocalizedText toggleHint{"按下以切换是否清理。", "Press to toggle cleanup selection."};
    static const scan::LocalizedText selected{"已选择清理", "Selected for cleanup"};
    static const scan::LocalizedText notSelected{"未选择清理", "Not selected for cleanup"};
    switch (text) {
    case ReviewText::QuickLook:
        return quickLook;
    case ReviewText::ShowInFileManager:
        return show;
    case ReviewText::RowHint:
        return rowHint;
    case ReviewText::ToggleHint:
        return toggleHint;
    case ReviewText::SelectedForCleanup:
        return selected;
    case ReviewText::NotSelectedForCleanup:
        break;
    }
    return notSelected;
}

bool ReviewRowRules::isSelectable(const scan::ScanItem& item) noexcept {
    // Testing for Allowed, not for the absence of Blocked, also keeps out items that have not been
    // evaluated.
    return item.deletionDisposition().kind() == scan::DeletionDisposition::Kind::Allowed;
}

bool ReviewRowRules::treatedAsFolder(scan::ScanItemKind kind) noexcept {
    return kind == scan::ScanItemKind::Directory || kind == scan::ScanItemKind::ApplicationPackage;
}

// The order decides which text wins: a block hides any rationale, and a named rationale hides the
// risk.
std::optional<scan::LocalizedText> ReviewRowRules::reason(const scan::ScanItem& item) {
    using scan::DeletionRationale;
    const auto& disposition = item.deletionDisposition();
    if (disposition.kind() == scan::DeletionDisposition::Kind::Blocked) {
        return scan::LocalizedText{"受保护，不可清理", "Protected — cannot clean"};
    }
    if (const auto rationale = disposition.allowedReason()) {
        switch (*rationale) {
        case DeletionRationale::RegenerableData:
        // These two return at once, so such an item shows no reason line even when its risk is
        // Dangerous.
        case DeletionRationale::UserSelected:
            return std::nullopt;
        case DeletionRationale::DuplicateContent:
            return scan::LocalizedText{"重复内容", "Duplicate content"};
        case DeletionRationale::InstallerArtifact:
            return scan::LocalizedText{"安装包残留", "Installer artifact"};
        case DeletionRationale::ApplicationLeftover:
            return scan::LocalizedText{"应用残留", "Application leftover"};
        case DeletionRationale::CloudUserSelected:
            return scan::LocalizedText{"在你选择的文件夹里", "In the folder you chose"};
        // This rationale names no cause, so it leaves the switch and the risk decides, as it does
        // for an item without a rationale.
        case DeletionRationale::Other:
            break;
        }
    }
    switch (item.risk()) {
    case scan::DeletionRisk::Safe:
    case scan::DeletionRisk::Review:
        return std::nullopt;
    case scan::DeletionRisk::Dangerous:
        return scan::LocalizedText{"高风险，默认不选", "High risk — not selected by default"};
    case scan::DeletionRisk::Protected:
        break;
    }
    return scan::LocalizedText{"受保护", "Protected"};
}

std::string ReviewRowRules::itemLabel(std::string_view path, const std::optional<std::string>& reason,
                                      const std::optional<std::string>& size) {
    std::string label(path);
    // The size goes before the reason, the reverse of the parameter order: "/a/b", "Duplicate
    // content" and "2 MB" give "/a/b. 2 MB. Duplicate content". An absent or empty part also drops
    // its separator.
    for (const auto* part : {&size, &reason}) {
        if (*part && !(*part)->empty()) {
            label += ". ";
            label += **part;
        }
    }
    return label;
}

std::string ReviewRowRules::accessibilityValue(const std::optional<std::string>& unselectableReason,
                                               std::optional<bool> isSelected, scan::AppResolvedLanguage language) {
    const bool en = language == scan::AppResolvedLanguage::English;
    // A locked row speaks its reason even if a selection state is passed too.
    if (unselectableReason) {
        return (en ? "Can't be selected: " : "不可选择：") + *unselectableReason;
    }
    // This tests whether the row has a selection state, not its value: false still gives "Not
    // selected for cleanup", and only an absent state gives "".
    if (isSelected) {
        return reviewText(*isSelected ? ReviewText::SelectedForCleanup : ReviewText::NotSelectedForCleanup)
            .in(language);
    }
    return {};
}

std::string ReviewRowRules::abbreviatedPath(std::string_view path, std::string_view home) {
    // With "/" as home, every absolute path would lie inside it and be written with "~", so such a
    // path is left alone.
    if (home.empty() || home == "/") {
        return std::string(path);
    }
    const std::string root = platform::standardizePath(home);
    if (root.empty() || !platform::isWithin(path, root)) {
        return std::string(path);
    }
    const std::string standard = platform::standardizePath(path);
    // The root's length is measured in standardized form, so the cut must be made in the
    // standardized path as well. With root "/home/a", "/home/a/x" loses 7 characters and becomes
    // "~/x". The early returns above give the path back as it came.
    return "~" + standard.substr(root.size());
}

std::string ReviewRowRules::displayName(std::string_view path) {
    return std::string(platform::lastPathComponent(path));
}

ReviewSelection ReviewSelection::of(std::span<const scan::ScanItem> items, const std::set<std::string>& selectedPaths) {
    ReviewSelection selection;
    std::unordered_set<std::string_view> seen;
    for (const scan::ScanItem& item : items) {
        // Selectability is tested first, so an unselectable row does not use up its path for a
        // later selectable one. Each path then counts once: rows A, A, B with only A selected give
        // 2 selectable rows and 1 committed path, which allSelected compares.
        if (!ReviewRowRules::isSelectable(item) || !seen.insert(item.path()).second) {
            continue;
        }
        ++selection.selectableRows;
        if (selectedPaths.contains(item.path())) {
            selection.committedPaths.push_back(item.path());
        }
    }
    return selection;
}

}  // namespace sorvi::kit
