#include "app/model/rules/BuiltInCatalogue.h"

#include <algorithm>

namespace sorvi::appmodel {

std::vector<CatalogueEntry> builtInCatalogue() {
    using C = CatalogueCategory;
    return {
        {"clean", {"智能清理", "Smart Clean"}, C::Clean, true, true, "sparkles", "2"},
        {"categoryCleanup", {"分类清理", "Category Cleanup"}, C::Clean, false, true, "square.grid.2x2", "3"},
        {"uninstall", {"卸载应用", "Uninstall"}, C::Apps, true, true, "app.dashed", "4"},
        {"optimize", {"优化", "Optimize"}, C::Apps, false, true, "speedometer", "5"},
        {"analyze", {"空间分析", "Storage Analysis"}, C::Analyze, true, true, "chart.pie", "6"},
        {"purge", {"项目清理", "Project Cleanup"}, C::Clean, false, true, "shippingbox", "7"},
        {"installer", {"安装包", "Installers"}, C::Clean, false, true, "externaldrive.badge.minus", "8"},
        {"duplicates", {"重复文件", "Duplicates"}, C::Clean, false, true, "doc.on.doc", "0"},
        {"storageHistory", {"空间历史", "Space History"}, C::Analyze, false, true, "chart.line.uptrend.xyaxis", "="},
        {"iCloudCleanup", {"iCloud 清理", "iCloud Cleanup"}, C::Clean, false, true, "icloud", "9"},
        {"notchOverview", {"刘海概览", "Notch Overview"}, C::Apps, false, false, "menubar.rectangle", ""},
        {"photoCleanup", {"照片清理", "Photo Cleanup"}, C::Clean, false, true, "photo.stack", ""},
        {"codingAgents", {"编程助手", "Coding Agents"}, C::Clean, false, true, "terminal", ""},
    };
}

std::vector<std::string> marketOrder(const std::vector<CatalogueEntry>& catalogue) {
    std::vector<const CatalogueEntry*> sorted;
    sorted.reserve(catalogue.size());
    for (const CatalogueEntry& entry : catalogue) sorted.push_back(&entry);
    std::stable_sort(sorted.begin(), sorted.end(), [](const CatalogueEntry* a, const CatalogueEntry* b) {
        return static_cast<int>(a->category) < static_cast<int>(b->category);
    });
    std::vector<std::string> ids;
    ids.reserve(sorted.size());
    for (const CatalogueEntry* entry : sorted) ids.push_back(entry->id);
    return ids;
}

std::set<std::string> recommendedSet(const std::vector<CatalogueEntry>& catalogue) {
    std::set<std::string> ids;
    for (const CatalogueEntry& entry : catalogue) {
        if (entry.recommended) ids.insert(entry.id);
    }
    return ids;
}

const CatalogueEntry* findEntry(const std::vector<CatalogueEntry>& catalogue, std::string_view id) {
    for (const CatalogueEntry& entry : catalogue) {
        if (entry.id == id) return &entry;
    }
    return nullptr;
}

}  // namespace sorvi::appmodel
