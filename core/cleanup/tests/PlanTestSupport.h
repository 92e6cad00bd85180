#pragma once

#include <map>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "core/cleanup/CleanupPlan.h"
#include "core/cleanup/CleanupProtectionCheck.h"
#include "core/scan-model/AppLocalization.h"
#include "core/scan-model/ScanItem.h"
#include "core/scan-model/ScanItemInspector.h"

namespace sorvi::cleanup::testsupport {

// A reviewed scan item allowed for removal with `method`.
inline scan::ScanItem allowedItem(const std::string& path,
                                  scan::DeletionMethod method = scan::DeletionMethod::Permanent,
                                  scan::ScanItemKind kind = scan::ScanItemKind::File, std::int64_t bytes = 10) {
    return scan::ScanItem(scan::ScanItemFields{
        .id = scan::ScanItemID::deterministic("smart-cleanup", path),
        .path = path,
        .logicalBytes = scan::ByteMeasurement::exact(bytes),
        .allocatedBytes = scan::ByteMeasurement::exact(bytes),
        .reclaimableBytes = scan::ReclaimableBytes::exact(bytes),
        .deletionDisposition = scan::DeletionDisposition::allowed(method, scan::DeletionRationale::RegenerableData),
        .risk = scan::DeletionRisk::Safe,
        .source = scan::ScanItemSource::smartCleanup(),
        .kind = kind,
    });
}

// `scanned` as if the object now at `path` had been given its inode number (a file system hands
// a freed number out again at once, ext4 among them, but a test cannot count on it): the device
// and inode of what lies there now, everything else as the scan recorded it.
inline scan::ScanItem withInodeOfObjectAt(const scan::ScanItem& scanned, const std::string& path) {
    struct stat now {};
    if (::lstat(path.c_str(), &now) != 0) return scanned;
    scan::ScanItemFields fields = scanned.fields();
    const scan::FileIdentity reused{static_cast<std::uint64_t>(now.st_dev), static_cast<std::uint64_t>(now.st_ino)};
    fields.fileIdentity = reused;
    if (fields.objectIdentity) fields.objectIdentity->fileIdentity = reused;
    return scan::ScanItem(std::move(fields));
}

// What a scan right now would record of each path that can be read (its whole identity), by
// the path as given: the known items of a removal whose paths were not touched since their scan.
inline std::map<std::string, scan::ScanItem> scannedNow(const std::vector<std::string>& paths) {
    std::map<std::string, scan::ScanItem> known;
    for (const std::string& path : paths) {
        auto item = scan::ScanItemInspector::inspect(path, std::nullopt, scan::ScanItemSource::unknown(), std::nullopt,
                                                     scan::DeletionDisposition::notEvaluated(), scan::DeletionRisk::Review);
        if (item) known.emplace(path, std::move(item.value()));
    }
    return known;
}

// Sets the process-wide language preference for the life of the object.
class ScopedLanguage {
public:
    explicit ScopedLanguage(scan::AppLanguagePreference preference, std::vector<std::string> languages = {"en-US"})
        : m_saved(scan::AppLocalization::standardSources()) {
        scan::AppLocalization::setStandardSources(
            {[preference] { return preference; }, [languages] { return languages; }});
    }
    ~ScopedLanguage() { scan::AppLocalization::setStandardSources(m_saved); }
    ScopedLanguage(const ScopedLanguage&) = delete;
    ScopedLanguage& operator=(const ScopedLanguage&) = delete;

private:
    scan::LanguageSources m_saved;
};

// A protection list that is unreadable, or blocks exactly one path.
class FakeProtection final : public CleanupProtectionCheck {
public:
    FakeProtection(bool unreadable, std::string blocked) : m_unreadable(unreadable), m_blocked(std::move(blocked)) {}
    bool isUnreadable() const override { return m_unreadable; }
    bool blocksRemoval(std::string_view path, CleanupPlanScope, const AllowedRootIndex&, RemovedObject) const override {
        return m_unreadable || path == m_blocked;
    }

private:
    bool m_unreadable;
    std::string m_blocked;
};

}  // namespace sorvi::cleanup::testsupport
