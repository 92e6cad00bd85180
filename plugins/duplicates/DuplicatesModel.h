#pragma once

#include <QFuture>
#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/app-previews/DuplicateScanReport.h"
#include "core/cleanup/CleanupReceipt.h"
#include "core/scan-model/AppLocalization.h"
#include "plugin-kit/PluginContext.h"
#include "plugin-kit/PluginTasks.h"

namespace sorvi::duplicates {

using apppreviews::DuplicateGroup;
using apppreviews::DuplicateScanReport;

// The page's fixed texts in one language.
struct DuplicatesPageTexts {
    Q_GADGET
    Q_PROPERTY(QString pageTitle MEMBER pageTitle CONSTANT)
    Q_PROPERTY(QString pageSubtitle MEMBER pageSubtitle CONSTANT)
    Q_PROPERTY(QString headerTitle MEMBER headerTitle CONSTANT)
    Q_PROPERTY(QString headerNote MEMBER headerNote CONSTANT)
    Q_PROPERTY(QString chooseFolder MEMBER chooseFolder CONSTANT)
    Q_PROPERTY(QString blockedAction MEMBER blockedAction CONSTANT)
    Q_PROPERTY(QString progressTitle MEMBER progressTitle CONSTANT)
    Q_PROPERTY(QString progressSubtitle MEMBER progressSubtitle CONSTANT)
    Q_PROPERTY(QString contractTitle MEMBER contractTitle CONSTANT)
    Q_PROPERTY(QString contractSubtitle MEMBER contractSubtitle CONSTANT)
    Q_PROPERTY(QString tagUserFolder MEMBER tagUserFolder CONSTANT)
    Q_PROPERTY(QString tagExcludes MEMBER tagExcludes CONSTANT)
    Q_PROPERTY(QString tagStages MEMBER tagStages CONSTANT)
    Q_PROPERTY(QString tagKeepOne MEMBER tagKeepOne CONSTANT)
    Q_PROPERTY(QString defaultKeepNote MEMBER defaultKeepNote CONSTANT)
    Q_PROPERTY(QString groupsTile MEMBER groupsTile CONSTANT)
    Q_PROPERTY(QString reclaimableTile MEMBER reclaimableTile CONSTANT)
    Q_PROPERTY(QString reclaimableDetail MEMBER reclaimableDetail CONSTANT)
    Q_PROPERTY(QString filesCheckedTile MEMBER filesCheckedTile CONSTANT)
    Q_PROPERTY(QString groupsTitle MEMBER groupsTitle CONSTANT)
    Q_PROPERTY(QString moveToTrash MEMBER moveToTrash CONSTANT)
    Q_PROPERTY(QString confirmTitle MEMBER confirmTitle CONSTANT)
    Q_PROPERTY(QString cancel MEMBER cancel CONSTANT)
    Q_PROPERTY(QString keepBadge MEMBER keepBadge CONSTANT)
    Q_PROPERTY(QString keepThis MEMBER keepThis CONSTANT)
    Q_PROPERTY(QString keepThisHelp MEMBER keepThisHelp CONSTANT)
    Q_PROPERTY(QString cloneNotice MEMBER cloneNotice CONSTANT)
    Q_PROPERTY(QString quickLook MEMBER quickLook CONSTANT)

public:
    QString pageTitle;
    QString pageSubtitle;
    QString headerTitle;
    QString headerNote;
    QString chooseFolder;
    QString blockedAction;
    QString progressTitle;
    QString progressSubtitle;
    QString contractTitle;
    QString contractSubtitle;
    QString tagUserFolder;
    QString tagExcludes;
    QString tagStages;
    QString tagKeepOne;
    QString defaultKeepNote;
    QString groupsTile;
    QString reclaimableTile;
    QString reclaimableDetail;
    QString filesCheckedTile;
    QString groupsTitle;
    QString moveToTrash;
    QString confirmTitle;
    QString cancel;
    QString keepBadge;
    QString keepThis;
    QString keepThisHelp;
    QString cloneNotice;
    QString quickLook;
};

// The state of the Duplicates feature: the folder to search (the XDG download folder until the
// user chooses another), the latest duplicate report and the receipt of the last move to the
// Trash. Scans and removals run as host tasks through the context (the engine's duplicate scan,
// the feature's removal route); the model never touches files and stores nothing. Main thread
// only; task bodies work on copies.
//
// A removal hands the chosen paths with the groups as the page showed them to the host's
// duplicates route, which runs the deletion guard right before removal: every group keeps a
// verified copy, a path that is no member of those groups or changed since the scan stays.
class DuplicatesModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool english READ english WRITE setEnglish NOTIFY changed)
    Q_PROPERTY(bool hasReport READ hasReport NOTIFY changed)
    // Grows with every report change: the page narrows its selection to the groups' members.
    Q_PROPERTY(int reportRevision READ reportRevision NOTIFY changed)
    // Grows when the list of group identities changes: the page resets its selection and list.
    Q_PROPERTY(int identityRevision READ identityRevision NOTIFY changed)
    Q_PROPERTY(bool hasReceipt READ hasReceipt NOTIFY changed)
    Q_PROPERTY(QVariantMap receipt READ receiptMap NOTIFY changed)
    Q_PROPERTY(QString scanPath READ scanPath NOTIFY changed)
    // The home folder the folder field shows the path from.
    Q_PROPERTY(QString homePath READ homePath CONSTANT)
    Q_PROPERTY(bool running READ running NOTIFY changed)
    Q_PROPERTY(QString scanButtonTitle READ scanButtonTitle NOTIFY changed)
    // The page's fixed texts in the language.
    Q_PROPERTY(sorvi::duplicates::DuplicatesPageTexts texts READ texts NOTIFY changed)
    // The tiles, the groups section and the empty state.
    Q_PROPERTY(int groupCount READ groupCount NOTIFY changed)
    Q_PROPERTY(QString extraCopies READ extraCopies NOTIFY changed)
    Q_PROPERTY(QString reclaimableText READ reclaimableText NOTIFY changed)
    Q_PROPERTY(int visitedFiles READ visitedFiles NOTIFY changed)
    Q_PROPERTY(QString scopeDetail READ scopeDetail NOTIFY changed)
    Q_PROPERTY(QString groupsSubtitle READ groupsSubtitle NOTIFY changed)
    // The panel without groups: whether the scan compared anything, and why not.
    Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY changed)
    Q_PROPERTY(QString emptySubtitle READ emptySubtitle NOTIFY changed)
    Q_PROPERTY(QString emptySymbol READ emptySymbol NOTIFY changed)
    Q_PROPERTY(sorvi::pluginkit::PluginTaskStatus* status READ statusObject CONSTANT)
    // Every group's member paths as JSON (an array per group, in member order): what automation
    // and the benchmark compare with other duplicate finders. Built when read.
    Q_PROPERTY(QString groupsJson READ groupsJson NOTIFY changed)

public:
    explicit DuplicatesModel(std::shared_ptr<pluginkit::PluginContext> context, QObject* parent = nullptr);
    ~DuplicatesModel() override;

    [[nodiscard]] const std::optional<DuplicateScanReport>& report() const noexcept { return m_report; }
    [[nodiscard]] const std::optional<cleanup::CleanupExecutionReceipt>& lastReceipt() const noexcept {
        return m_lastReceipt;
    }

    // Asks the host's folder chooser; a chosen folder replaces the scan path and drops the
    // report and the receipt. The future finishes after the answer was taken.
    QFuture<void> runChooseFolder();
    QFuture<void> runScan();
    // The group `groupId` keeping `path`; none without a report or such a group.
    std::optional<DuplicateGroup> keep(const std::string& path, const std::string& groupId);
    // Moves the chosen copies to the Trash. Nothing without paths or without a report.
    QFuture<void> runMoveToTrash(std::vector<std::string> paths);

    Q_INVOKABLE void scan();
    Q_INVOKABLE void chooseFolder();
    Q_INVOKABLE void moveToTrash(const QStringList& paths);
    Q_INVOKABLE void cancelTask();
    Q_INVOKABLE void openPlugin(const QString& pluginId);

    // The page's selection rules, each answering the new selection.
    Q_INVOKABLE [[nodiscard]] QStringList defaultSelection() const;
    Q_INVOKABLE [[nodiscard]] QStringList toggled(const QString& path, const QStringList& selected) const;
    // Keeps `path` in the group and answers the selection that follows ("Keep This").
    Q_INVOKABLE QStringList keepCopy(const QString& path, const QString& groupId, const QStringList& selected);
    Q_INVOKABLE [[nodiscard]] QStringList narrowed(const QStringList& selected) const;

    // A card: {id, copies, space, keepReason, ambiguous, clones, rows: [{id, path, shownPath, name,
    // size, modified, kept, selected, selectable, locked, reason, tooltip, label}]}. `shownPath` is the
    // path as the row writes it, from the home folder on ("~/Downloads/a.bin").
    Q_INVOKABLE [[nodiscard]] QVariantMap group(int index, const QStringList& selected) const;
    // The member paths of the first `limit` groups, in display order (the keyboard's order).
    Q_INVOKABLE [[nodiscard]] QStringList keyboardIds(int limit) const;
    // The index of the first group with a member at `path`, or -1.
    Q_INVOKABLE [[nodiscard]] int groupIndexOf(const QString& path) const;
    Q_INVOKABLE [[nodiscard]] int shownAfterMore(int limit) const;
    Q_INVOKABLE [[nodiscard]] int moreOffered(int limit) const;
    Q_INVOKABLE [[nodiscard]] QString showMoreText(int limit) const;
    Q_INVOKABLE [[nodiscard]] QVariant selectionDetail(const QStringList& selected) const;
    Q_INVOKABLE [[nodiscard]] QString confirmationMessage(const QStringList& selected) const;

    [[nodiscard]] bool english() const noexcept { return m_english; }
    void setEnglish(bool english);
    [[nodiscard]] bool hasReport() const noexcept { return m_report.has_value(); }
    [[nodiscard]] int reportRevision() const noexcept { return m_reportRevision; }
    [[nodiscard]] int identityRevision() const noexcept { return m_identityRevision; }
    [[nodiscard]] bool hasReceipt() const noexcept { return m_lastReceipt.has_value(); }
    [[nodiscard]] QVariantMap receiptMap() const;
    [[nodiscard]] QString scanPath() const { return QString::fromStdString(m_scanPath); }
    [[nodiscard]] QString homePath() const;
    [[nodiscard]] const std::string& scanPathText() const noexcept { return m_scanPath; }
    [[nodiscard]] bool running() const;
    [[nodiscard]] QString scanButtonTitle() const;
    [[nodiscard]] DuplicatesPageTexts texts() const;
    [[nodiscard]] int groupCount() const noexcept { return m_report ? static_cast<int>(m_report->groups.size()) : 0; }
    [[nodiscard]] QString extraCopies() const;
    [[nodiscard]] QString reclaimableText() const;
    [[nodiscard]] int visitedFiles() const noexcept { return m_report ? m_report->visitedFiles : 0; }
    [[nodiscard]] QString scopeDetail() const;
    [[nodiscard]] QString groupsSubtitle() const;
    [[nodiscard]] QString emptyTitle() const;
    [[nodiscard]] QString emptySubtitle() const;
    [[nodiscard]] QString emptySymbol() const;
    [[nodiscard]] pluginkit::PluginTaskStatus* statusObject() const;
    [[nodiscard]] QString groupsJson() const;

    // The folder a new model starts with: the XDG download folder of this user.
    [[nodiscard]] static std::string defaultScanPath();

    // The request that moves `paths` to the Trash on the duplicates route, with the groups the
    // user reviewed and each path's member as the scan saw it.
    [[nodiscard]] static pluginkit::TrashRequest trashRequest(std::vector<std::string> paths,
                                                              std::vector<DuplicateGroup> groups);

Q_SIGNALS:
    void changed();

private:
    [[nodiscard]] scan::AppResolvedLanguage language() const noexcept;
    void setReport(std::optional<DuplicateScanReport> report);

    std::shared_ptr<pluginkit::PluginContext> m_context;
    std::optional<DuplicateScanReport> m_report;
    std::optional<cleanup::CleanupExecutionReceipt> m_lastReceipt;
    std::string m_scanPath;
    std::vector<std::string> m_identities;
    int m_reportRevision = 0;
    int m_identityRevision = 0;
    bool m_english = true;
};

}  // namespace sorvi::duplicates
