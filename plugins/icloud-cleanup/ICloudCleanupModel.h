#pragma once

#include <QFuture>
#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/app-previews/ICloudCleanupReport.h"
#include "core/cleanup/CleanupReceipt.h"
#include "core/scan-model/ReceiptReason.h"
#include "plugin-kit/PluginContext.h"
#include "plugin-kit/PluginTasks.h"
#include "plugin-kit/PluginSettings.h"
#include "plugins/icloud-cleanup/ICloudCleanupTexts.h"
#include "plugins/icloud-cleanup/ICloudFolderGrants.h"

namespace sorvi::icloudcleanup {

// The page's fixed texts in one language.
struct ICloudCleanupPageTexts {
    Q_GADGET
    Q_PROPERTY(QString pageTitle MEMBER pageTitle CONSTANT)
    Q_PROPERTY(QString pageSubtitle MEMBER pageSubtitle CONSTANT)
    Q_PROPERTY(QString inviteTitle MEMBER inviteTitle CONSTANT)
    Q_PROPERTY(QString inviteText MEMBER inviteText CONSTANT)
    Q_PROPERTY(QString accessRemovable MEMBER accessRemovable CONSTANT)
    Q_PROPERTY(QString confirmDeletion MEMBER confirmDeletion CONSTANT)
    Q_PROPERTY(QString chooseFolder MEMBER chooseFolder CONSTANT)
    Q_PROPERTY(QString changeFolder MEMBER changeFolder CONSTANT)
    Q_PROPERTY(QString removeAccess MEMBER removeAccess CONSTANT)
    Q_PROPERTY(QString scanning MEMBER scanning CONSTANT)
    Q_PROPERTY(QString allowedFolder MEMBER allowedFolder CONSTANT)
    Q_PROPERTY(QString blockedAction MEMBER blockedAction CONSTANT)
    Q_PROPERTY(QString progressTitle MEMBER progressTitle CONSTANT)
    Q_PROPERTY(QString progressSubtitle MEMBER progressSubtitle CONSTANT)
    Q_PROPERTY(QString savedTitle MEMBER savedTitle CONSTANT)
    Q_PROPERTY(QString savedText MEMBER savedText CONSTANT)
    Q_PROPERTY(QString nothingTitle MEMBER nothingTitle CONSTANT)
    Q_PROPERTY(QString filterEmptyTitle MEMBER filterEmptyTitle CONSTANT)
    Q_PROPERTY(QString filterEmptyText MEMBER filterEmptyText CONSTANT)
    Q_PROPERTY(QString listTitle MEMBER listTitle CONSTANT)
    Q_PROPERTY(QString moveToTrash MEMBER moveToTrash CONSTANT)
    Q_PROPERTY(QString confirmationTitle MEMBER confirmationTitle CONSTANT)
    Q_PROPERTY(QString cancel MEMBER cancel CONSTANT)
    Q_PROPERTY(QString alertTitle MEMBER alertTitle CONSTANT)
    Q_PROPERTY(QString ok MEMBER ok CONSTANT)
    Q_PROPERTY(QString noICloudDrive MEMBER noICloudDrive CONSTANT)
    Q_PROPERTY(QString noICloudDriveTitle MEMBER noICloudDriveTitle CONSTANT)
    Q_PROPERTY(QString noICloudDriveText MEMBER noICloudDriveText CONSTANT)

public:
    QString pageTitle;
    QString pageSubtitle;
    QString inviteTitle;
    QString inviteText;
    QString accessRemovable;
    QString confirmDeletion;
    QString chooseFolder;
    QString changeFolder;
    QString removeAccess;
    QString scanning;
    QString allowedFolder;
    QString blockedAction;
    QString progressTitle;
    QString progressSubtitle;
    QString savedTitle;
    QString savedText;
    QString nothingTitle;
    QString filterEmptyTitle;
    QString filterEmptyText;
    QString listTitle;
    QString moveToTrash;
    QString confirmationTitle;
    QString cancel;
    QString alertTitle;
    QString ok;
    QString noICloudDrive;
    QString noICloudDriveTitle;
    QString noICloudDriveText;
};

// The state of the iCloud Cleanup feature: the allowed folder, its last listing, the receipt of
// the last removal and the error of the last refused folder. Listing is an engine scan and
// removal a move to the Trash on the feature's removal route, each one host task; the grant is
// kept by the host's grant keeper. The model never touches files, and never asks the grant
// keeper on the window's thread: whether this computer has iCloud Drive, and which folder the
// kept grant allows, are looked at off it (lookAgain) and kept as state, so a place on a share
// that stopped answering never holds up the window. Main thread only; task bodies and looks work
// on copies.
//
// The page reads the filtered list through the invokable functions below, by filter index
// (0 all, 1 cloud only, 2 downloaded); they follow `english` and are re-read on `changed`.
class ICloudCleanupModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool english READ english WRITE setEnglish NOTIFY changed)
    Q_PROPERTY(bool hasFolder READ hasFolder NOTIFY changed)
    // Whether this computer has iCloud Drive where the home layout keeps it; without it every
    // folder is refused, and the page says so and offers nothing to allow. Until the first look
    // answered (its folder may lie on a share that stopped answering) it is taken to be there:
    // the page offers to choose a folder rather than say there is none.
    Q_PROPERTY(bool hasICloudDrive READ hasICloudDrive NOTIFY changed)
    // Whether the listing holds a file kept only in the cloud. Without a cloud file provider
    // (this platform has none) every listed file is on this computer, and the page offers no
    // filter by storage state.
    Q_PROPERTY(bool hasCloudOnlyFiles READ hasCloudOnlyFiles NOTIFY changed)
    // The folder with the home folder written "~"; "—" without one.
    Q_PROPERTY(QString folderText READ folderText NOTIFY changed)
    Q_PROPERTY(QString folderPath READ folderPath NOTIFY changed)
    Q_PROPERTY(bool hasReport READ hasReport NOTIFY changed)
    Q_PROPERTY(int entryCount READ entryCount NOTIFY changed)
    // Grows with every new, narrowed or cleared report: the page narrows its selection when it moves.
    Q_PROPERTY(int reportRevision READ reportRevision NOTIFY changed)
    Q_PROPERTY(bool hasReceipt READ hasReceipt NOTIFY changed)
    Q_PROPERTY(QVariantMap receipt READ receiptMap NOTIFY changed)
    Q_PROPERTY(QString authorizationError READ authorizationError NOTIFY changed)
    Q_PROPERTY(bool running READ running NOTIFY changed)
    Q_PROPERTY(bool blocked READ blocked NOTIFY changed)
    Q_PROPERTY(QString scanTitle READ scanTitle NOTIFY changed)
    // The three tiles ({title, value, detail, systemImage}); empty without a report.
    Q_PROPERTY(QVariantList metrics READ metrics NOTIFY changed)
    Q_PROPERTY(QString emptyListSubtitle READ emptyListSubtitle NOTIFY changed)
    // The filter control's options ({value, title}: all, cloud only, downloaded, with their counts).
    Q_PROPERTY(QVariantList filterOptions READ filterOptions NOTIFY changed)
    // The page's fixed texts in the language.
    Q_PROPERTY(sorvi::icloudcleanup::ICloudCleanupPageTexts texts READ texts NOTIFY changed)
    Q_PROPERTY(QString homePath READ homePath CONSTANT)
    Q_PROPERTY(sorvi::pluginkit::PluginTaskStatus* status READ statusObject CONSTANT)

public:
    static const pluginkit::PluginSettingKey<double> lastScanDateKey;
    // The reason of a requested path that the listing does not hold: it is never sent on.
    static constexpr std::string_view notListedReason = scan::ReceiptReasons::english(scan::ReceiptReason::NotInListing);

    // The request that moves `sent` (files `report` lists) out of the iCloud Drive `folder` to
    // the Trash, each with what the scan saw of it.
    [[nodiscard]] static pluginkit::TrashRequest trashRequest(const ICloudCleanupReport& report, std::vector<std::string> sent,
                                                              const std::string& folder);

    ICloudCleanupModel(std::shared_ptr<pluginkit::PluginContext> context, std::shared_ptr<ICloudFolderGrants> grants,
                       QObject* parent = nullptr);
    ~ICloudCleanupModel() override;

    [[nodiscard]] const std::optional<ICloudCleanupReport>& report() const noexcept { return m_report; }
    [[nodiscard]] const std::optional<std::string>& authorizedFolder() const noexcept { return m_folder; }
    [[nodiscard]] const std::optional<cleanup::CleanupExecutionReceipt>& lastReceipt() const noexcept {
        return m_lastReceipt;
    }
    [[nodiscard]] const std::optional<std::string>& authorizationErrorText() const noexcept { return m_error; }

    // Looks again, off the window's thread, for iCloud Drive's folder and, while no folder is
    // allowed, for the folder an earlier run allowed; the page follows once the answer is in. At
    // most one look is out at a time: while one is, its future is returned. The model looks at
    // its start and at every Choose/Change Folder….
    QFuture<void> lookAgain();

    // The operations; each future finishes after the model took the result.
    QFuture<void> runAuthorize();
    QFuture<void> runScan();
    void removeAuthorization();
    QFuture<void> runRemoval(std::vector<std::string> paths);

    Q_INVOKABLE void authorize();
    Q_INVOKABLE void scan();
    Q_INVOKABLE void removeAccess() { removeAuthorization(); }
    Q_INVOKABLE void moveToTrash(const QStringList& paths);
    Q_INVOKABLE void clearAuthorizationError();
    Q_INVOKABLE void cancelTask();
    Q_INVOKABLE void openPlugin(const QString& pluginId);

    // Per filter index.
    Q_INVOKABLE [[nodiscard]] QString filterLabel(int filter) const;
    [[nodiscard]] QVariantList filterOptions() const;
    // The visible entries as review-list rows ({id, path, name, kind, disposition, rationale,
    // risk, logicalBytes, allocatedBytes}), in report order.
    Q_INVOKABLE [[nodiscard]] QVariantList entryRows(int filter) const;
    Q_INVOKABLE [[nodiscard]] QStringList entryPaths(int filter) const;
    // The rows a selection may hold (Select All): every row but the locked ones.
    Q_INVOKABLE [[nodiscard]] QStringList offeredPaths(int filter) const;
    Q_INVOKABLE [[nodiscard]] QString listSubtitle(int filter) const;
    // The selection kept when the listing changes: the selected paths still listed, in list order.
    Q_INVOKABLE [[nodiscard]] QStringList narrowed(const QStringList& selected) const;
    Q_INVOKABLE [[nodiscard]] QString selectionDetail(const QStringList& selected) const;
    Q_INVOKABLE [[nodiscard]] QString confirmationMessage(const QStringList& selected) const;

    [[nodiscard]] bool english() const noexcept { return m_english; }
    void setEnglish(bool english);
    [[nodiscard]] bool hasFolder() const noexcept { return m_folder.has_value(); }
    [[nodiscard]] QString folderText() const;
    [[nodiscard]] QString folderPath() const;
    [[nodiscard]] bool hasReport() const noexcept { return m_report.has_value(); }
    [[nodiscard]] int entryCount() const noexcept;
    [[nodiscard]] int reportRevision() const noexcept { return m_reportRevision; }
    [[nodiscard]] bool hasReceipt() const noexcept { return m_lastReceipt.has_value(); }
    [[nodiscard]] QVariantMap receiptMap() const;
    [[nodiscard]] QString authorizationError() const;
    [[nodiscard]] bool running() const;
    [[nodiscard]] bool blocked() const;
    [[nodiscard]] QString scanTitle() const;
    [[nodiscard]] QVariantList metrics() const;
    [[nodiscard]] QString emptyListSubtitle() const;
    [[nodiscard]] ICloudCleanupPageTexts texts() const;
    [[nodiscard]] QString homePath() const { return m_home; }
    [[nodiscard]] bool hasICloudDrive() const;
    [[nodiscard]] bool hasCloudOnlyFiles() const;
    [[nodiscard]] pluginkit::PluginTaskStatus* statusObject() const;

Q_SIGNALS:
    void changed();

private:
    [[nodiscard]] scan::AppResolvedLanguage language() const noexcept;
    void setReport(std::optional<ICloudCleanupReport> report);
    // Takes the grant keeper's answer for a chosen folder: allowed and scanned, or refused and told.
    QFuture<void> tookGrant(ICloudGrantResult granted);

    std::shared_ptr<pluginkit::PluginContext> m_context;
    std::shared_ptr<ICloudFolderGrants> m_grants;
    std::optional<ICloudCleanupReport> m_report;
    std::optional<std::string> m_folder;
    // Moves with every change of the allowed folder: a look started before it does not set it.
    int m_folderRevision = 0;
    // iCloud Drive's folder as last looked at, once a look answered.
    std::optional<std::string> m_drive;
    bool m_driveKnown = false;
    QFuture<void> m_look;
    bool m_looking = false;
    std::optional<cleanup::CleanupExecutionReceipt> m_lastReceipt;
    std::optional<std::string> m_error;
    int m_reportRevision = 0;
    bool m_english = true;
    QString m_home;
};

// The filter at a filter index (clamped).
[[nodiscard]] ICloudFileFilter filterAt(int index) noexcept;

}  // namespace sorvi::icloudcleanup
