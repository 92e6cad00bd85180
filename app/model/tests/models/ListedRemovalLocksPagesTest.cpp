// Every page that offers a removal locks what its removal road will refuse for a reason known at
// the scan, driven as the application drives it: the page's own model over the host's scanning
// engine and the scanning worker, on a temporary home where folders left by `sudo` belong to
// another user. A file in such a folder is listed locked with the reason, never offered, never
// ticked, and locked alike on every page that lists it.
#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/model/tests/models/PageHost.h"
#include "core/cleanup/RemovalPreCheck.h"
#include "core/coding-agents/tests/AgentTestSupport.h"
#include "core/worker-client/tests/UsingWorker.h"
#include "platform/testing/BuildPath.h"
#include "platform/testing/ChildRun.h"
#include "platform/testing/Superuser.h"
#include "platform/testing/TempDir.h"
#include "plugin-host/FeatureRegistry.h"
#include "plugins/category-cleanup/CategoryCleanupModel.h"
#include "plugins/category-cleanup/CategoryCleanupPlugin.h"
#include "plugins/coding-agents/CodingAgentsPageState.h"
#include "plugins/coding-agents/CodingAgentsPlugin.h"
#include "plugins/coding-agents/host/CodingAgentsRegistration.h"
#include "plugins/duplicates/DuplicatesModel.h"
#include "plugins/duplicates/DuplicatesPlugin.h"
#include "plugins/icloud-cleanup/ICloudCleanupModel.h"
#include "plugins/icloud-cleanup/ICloudCleanupPlugin.h"
#include "plugins/icloud-cleanup/host/HostICloudGrants.h"
#include "plugins/installers/InstallersModel.h"
#include "plugins/installers/InstallersPlugin.h"
#include "plugins/photo-cleanup/PhotoCleanupModel.h"
#include "plugins/photo-cleanup/PhotoCleanupPlugin.h"
#include "plugins/project-cleanup/ProjectCleanupModel.h"
#include "plugins/project-cleanup/ProjectCleanupPlugin.h"
#include "core/previews/LocalCleanPreview.h"
#include "plugins/smart-clean/SmartCleanModel.h"
#include "plugins/smart-clean/SmartCleanPlugin.h"
#include "ui-kit/rules/CapacityTexts.h"
#include "plugins/uninstall/UninstallModel.h"
#include "plugins/uninstall/UninstallPlugin.h"
#include "ui-kit/qml/ReviewListModel.h"

namespace sorvi::appmodel::listedlocks {
namespace {

using pagetest::PageHost;
using pagetest::settled;

constexpr const char* kRootCopy = "Documents/rootcopies/thesis-copy.odt";
constexpr const char* kDriver = "Downloads/sudo-saved/vendor-driver.deb";
constexpr const char* kRootDuplicate = "Downloads/sudo-saved/holiday-copy.bin";
constexpr const char* kOwnDuplicate = "Downloads/set/holiday.bin";
constexpr const char* kLeftover = ".config/krita";
constexpr const char* kICloudDrive = "Library/Mobile Documents/com~apple~CloudDocs";
constexpr const char* kRootCloudCopy = "Library/Mobile Documents/com~apple~CloudDocs/rootcopies/notes-copy.pages";
constexpr const char* kOwnPhoto = "Pictures/IMG_0041.jpg";
constexpr const char* kRootPhoto = "Pictures/rootpics/IMG_0042.jpg";
// `sudo npm install` in one project, a plain one in another.
constexpr const char* kOwnModules = "Projects/site/node_modules";
constexpr const char* kRootModules = "Projects/webapp/node_modules";
// `sudo claude` in one project: its transcript folder and the debug log folder are root's.
constexpr const char* kOwnTranscript = ".claude/projects/-home-site/older.jsonl";
constexpr const char* kRootTranscript = ".claude/projects/-home-webapp/session.jsonl";
constexpr const char* kOwnSnapshot = ".claude/shell-snapshots/snapshot-bash.sh";
constexpr const char* kRootDebugLog = ".claude/debug/session.txt";

// The words a page shows for a refusal, in either language.
using Said = scan::LocalizedText;

const Said& deniedText() {
    static const Said text =
        cleanup::RemovalRefusal{scan::NonDeletableRationale::PermissionDenied, "permission denied"}.text();
    return text;
}

// A JPEG of one flat colour, large enough to be listed as a photo.
std::string photoBytes(Qt::GlobalColor colour) {
    QImage image(320, 240, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, "JPEG"));
    return bytes.toStdString();
}

// Whether `shown` is the refusal's reason `said`, in the page's language of the moment.
bool says(const QVariant& shown, const Said& said) {
    const std::string text = shown.toString().toStdString();
    return text == said.en || text == said.zh;
}

// The folders a person's `sudo` left in the home: made as root and owned by root, so the user may
// not change them. As root, the home is given to the unprivileged user first and these stay
// root's; the listings then ask as that user would. As an ordinary user, the user's own folders
// are made unwritable, which the system's answer refuses alike.
struct SudoHome {
    std::vector<std::string> lockedFolders;
    std::function<bool(const std::string&)> permission;  // none: the system's, for this user
};

bool unprivilegedMayChange(const std::string& folder) {
    const sorvi::testing::ChildOutcome outcome = sorvi::testing::runInChild([&]() -> std::string {
        if (auto dropped = sorvi::testing::dropToUnprivilegedUser(); !dropped.empty()) return dropped;
        return cleanup::RemovalPreCheck::systemFolderPermission(folder) ? "yes" : "no";
    });
    return outcome.text != "no";
}

void giveTree(const std::string& root, uid_t uid, gid_t gid) {
    ASSERT_EQ(::lchown(root.c_str(), uid, gid), 0) << root;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        ASSERT_EQ(::lchown(entry.path().c_str(), uid, gid), 0) << entry.path();
}

void makeHome(const sorvi::testing::TempDir& home, SudoHome& sudo) {
    home.writeFile("Documents/thesis.odt", "my thesis");
    home.writeFile(kRootCopy, "a copy made with sudo");
    home.writeFile(kDriver, "vendor driver");
    home.writeFile("Downloads/tool_1.0_amd64.deb", "my tool");
    const std::string holiday(8192, 'h');
    home.writeFile(kOwnDuplicate, holiday);
    home.writeFile(kRootDuplicate, holiday);
    home.writeFile("Applications/Krita-5.2.2-x86_64.AppImage", std::string(4096, 'k'));
    home.writeFile(".local/share/applications/appimagekit_krita.desktop",
                   "[Desktop Entry]\nType=Application\nName=Krita\nExec=\"" +
                       (home / "Applications/Krita-5.2.2-x86_64.AppImage") + "\" %U\n");
    home.writeFile(std::string(kLeftover) + "/kritarc", "settings");
    home.writeFile(std::string(kICloudDrive) + "/notes.pages", "my notes");
    home.writeFile(kRootCloudCopy, "notes copied with sudo");
    home.writeFile(kOwnPhoto, photoBytes(Qt::darkGreen));
    home.writeFile(kRootPhoto, photoBytes(Qt::darkBlue));
    home.writeFile("Projects/site/package.json", "{}");
    home.writeFile(std::string(kOwnModules) + "/left-pad/index.js", std::string(4096, 'l'));
    home.writeFile("Projects/webapp/package.json", "{}");
    home.writeFile(std::string(kRootModules) + "/react/index.js", std::string(8192, 'r'));
    // Claude Code, installed, with sessions older than the retention period and day-old logs.
    home.writeFile(".local/share/claude/versions/2.0.14", "release");
    std::filesystem::create_directories(home / ".local/bin");
    std::filesystem::create_symlink(home / ".local/share/claude/versions/2.0.14", home / ".local/bin/claude");
    const auto now = std::chrono::system_clock::now();
    for (const auto& [relative, days] : std::vector<std::pair<std::string, double>>{
             {kOwnTranscript, 40}, {kRootTranscript, 40}, {kOwnSnapshot, 3}, {kRootDebugLog, 3}}) {
        home.writeFile(relative, std::string(6000, 't'));
        codingagents::testsupport::setModified(home / relative, codingagents::testsupport::daysBefore(now, days));
    }
    sudo.lockedFolders = {home / "Documents/rootcopies", home / "Downloads/sudo-saved", home / kLeftover,
                          home / kICloudDrive + "/rootcopies", home / "Pictures/rootpics", home / kRootModules,
                          home / ".claude/projects/-home-webapp", home / ".claude/debug"};
    if (sorvi::testing::actsAsRoot()) {
        giveTree(home.path(), sorvi::testing::kUnprivilegedUser, sorvi::testing::kUnprivilegedUser);
        for (const auto& folder : sudo.lockedFolders) giveTree(folder, 0, 0);
        sudo.permission = unprivilegedMayChange;
    } else {
        for (const auto& folder : sudo.lockedFolders) ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    }
}

// What a page listed: each path, locked (shown with the refusal's reason, never offered) or not.
using Listed = std::map<std::string, bool>;

void reviewRows(const QVariantList& rows, const QStringList& offered, const Said& said, Listed& listed);

Listed categoryPage(PageHost& host, const Said& said) {
    categorycleanup::CategoryCleanupModel model(host.context);
    EXPECT_TRUE(settled(model.runScan()));
    Listed listed;
    for (int category = 0; category < model.categoryCount(); ++category) {
        reviewRows(model.entryRows(category), model.offeredPaths(category), said, listed);
        // Select All, then the list changing under the selection, keep only what is offered.
        EXPECT_EQ(model.narrowed(category, model.entryPaths(category)), model.offeredPaths(category));
    }
    return listed;
}

// The rows of a review list as the page shows them: locked when not selectable and saying the
// refusal's reason; each locked row is left out of what Select All takes (`offered`).
void reviewRows(const QVariantList& rows, const QStringList& offered, const Said& said, Listed& listed) {
    kit::ReviewListModel list;
    list.setEnglish(true);
    list.setRows(rows);
    for (int row = 0; row < list.rowCount(); ++row) {
        const QModelIndex index = list.index(row);
        const std::string path = list.data(index, static_cast<int>(kit::ReviewListModel::Role::Path)).toString().toStdString();
        const bool selectable = list.data(index, static_cast<int>(kit::ReviewListModel::Role::Selectable)).toBool();
        const bool locked = !selectable && says(list.data(index, static_cast<int>(kit::ReviewListModel::Role::ReasonText)), said);
        EXPECT_EQ(offered.contains(QString::fromStdString(path)), !locked) << path;
        listed[path] = locked;
    }
}

Listed iCloudPage(PageHost& host, const Said& said) {
    auto grants = std::make_shared<icloudcleanup::HostICloudGrants>(host.defaults, host.home.path());
    host.fake.files().chosenFolder = host.home / kICloudDrive;
    icloudcleanup::ICloudCleanupModel model(host.context, grants);
    EXPECT_TRUE(settled(model.runAuthorize()));
    EXPECT_TRUE(settled(model.runScan()));
    Listed listed;
    reviewRows(model.entryRows(0), model.offeredPaths(0), said, listed);
    EXPECT_EQ(model.narrowed(model.entryPaths(0)), model.offeredPaths(0));
    return listed;
}

Listed duplicatesPage(PageHost& host, const Said& said) {
    host.fake.files().chosenFolder = host.home / "Downloads";
    duplicates::DuplicatesModel model(host.context);
    EXPECT_TRUE(settled(model.runChooseFolder()));
    EXPECT_TRUE(settled(model.runScan()));
    Listed listed;
    const QStringList selected = model.defaultSelection();
    EXPECT_FALSE(selected.contains(QString::fromStdString(host.home / kRootDuplicate)));
    for (int index = 0; index < model.groupCount(); ++index) {
        const QVariantMap group = model.group(index, selected);
        for (const QVariant& value : group.value(QStringLiteral("rows")).toList()) {
            const QVariantMap row = value.toMap();
            const std::string path = row.value(QStringLiteral("path")).toString().toStdString();
            const bool locked = !row.value(QStringLiteral("selectable")).toBool() &&
                                says(row.value(QStringLiteral("reason")), said);
            listed[path] = locked;
        }
        // "Keep This" on the user's own copy ticks nothing locked.
        const QStringList afterKeep = model.keepCopy(QString::fromStdString(host.home / kOwnDuplicate),
                                                     group.value(QStringLiteral("id")).toString(), selected);
        EXPECT_FALSE(afterKeep.contains(QString::fromStdString(host.home / kRootDuplicate)));
    }
    return listed;
}

Listed installersPage(PageHost& host, const Said& said) {
    installers::InstallersModel model(host.context);
    EXPECT_TRUE(settled(model.runScan()));
    Listed listed;
    for (const QVariant& value : model.rows(false)) {
        const QVariantMap row = value.toMap();
        listed[row.value(QStringLiteral("path")).toString().toStdString()] =
            !row.value(QStringLiteral("removable")).toBool() &&
            says(row.value(QStringLiteral("notRemovable")), said);
    }
    return listed;
}

Listed uninstallPage(PageHost& host, const Said& said) {
    uninstall::UninstallModel model(host.context);
    EXPECT_TRUE(settled(model.runPreview()));
    Listed listed;
    if (!model.report()) return listed;
    for (const auto& entry : model.report()->entries) {
        const auto targets = entry.targetPaths();
        for (const auto& item : entry.scanItems) {
            const bool offered = std::find(targets.begin(), targets.end(), item.path()) != targets.end();
            const auto refusal = cleanup::RemovalRefusal::of(item);
            listed[item.path()] = !offered && refusal && refusal->text() == said;
        }
    }
    // The application's row says what stays, in both languages.
    for (const bool english : {true, false}) {
        model.setEnglish(english);
        bool shown = false;
        for (const QVariant& value : model.rows()) {
            const QVariantMap row = value.toMap();
            if (row.value(QStringLiteral("path")).toString().toStdString() != host.home / "Applications/Krita-5.2.2-x86_64.AppImage") continue;
            const std::string note = row.value(QStringLiteral("blockedNote")).toString().toStdString();
            shown = note == (english ? "Stays in place: ~/.config/krita. " + said.en + "."
                                     : "保留原处：~/.config/krita。" + said.zh + "。");
            EXPECT_TRUE(shown) << note;
            EXPECT_TRUE(row.value(QStringLiteral("canChoose")).toBool()) << "the application itself may go";
        }
        EXPECT_TRUE(shown) << "the application was not listed";
    }
    return listed;
}

Listed photosPage(PageHost& host, const Said& said) {
    photocleanup::PhotoCleanupModel model(host.context, nullptr,
                                          {host.home / "Pictures", host.home / "Pictures/rootpics"});
    model.setSource(photocleanup::PhotoSourceKind::Folders);
    EXPECT_TRUE(settled(model.runScan()));
    Listed listed;
    const std::string rootPhoto = host.home / kRootPhoto;
    // Tapped, and every finding category selected whole: the locked photo stays unmarked.
    model.toggle(QString::fromStdString(rootPhoto));
    for (const auto category : photocleanup::findingCategories) model.selectAll(category);
    EXPECT_FALSE(model.selectedIds().contains(QString::fromStdString(rootPhoto)));
    for (const bool english : {true, false}) {
        model.setEnglish(english);
        for (const QVariant& value : model.photos(QStringLiteral("all"))) {
            const QVariantMap photo = value.toMap();
            const std::string path = photo.value(QStringLiteral("id")).toString().toStdString();
            const bool locked = photo.value(QStringLiteral("locked")).toBool() &&
                                says(photo.value(QStringLiteral("lockedReason")), said);
            EXPECT_FALSE(locked && model.isSelected(QString::fromStdString(path))) << path;
            // Locked only when it says so in both languages.
            const auto [entry, fresh] = listed.try_emplace(path, locked);
            if (!fresh) entry->second = entry->second && locked;
        }
    }
    return listed;
}

// Whether `text` holds the refusal's reason `said` in the language asked for.
bool holds(const QString& text, const Said& said, bool english) {
    return text.contains(QString::fromStdString(english ? said.en : said.zh));
}

// The receipts' paths: what the removal was asked for or told of.
std::set<std::string> receiptPaths(const std::vector<cleanup::CleanupExecutionReceipt>& receipts) {
    std::set<std::string> paths;
    for (const auto& receipt : receipts)
        for (const auto& item : receipt.itemReceipts) paths.insert(item.path);
    return paths;
}

Listed projectsPage(PageHost& host, const Said& said) {
    projectcleanup::ProjectCleanupModel model(host.context, host.home / "Projects");
    EXPECT_TRUE(settled(model.runScan()));
    projectcleanup::ProjectCleanupList& list = *model.list();
    using Role = projectcleanup::ProjectCleanupList::Role;
    const auto value = [&list](int row, Role role) { return list.data(list.index(row), static_cast<int>(role)); };
    // Every way of ticking: Select All, each project's mark, a tick and a written selection.
    list.selectAll();
    QStringList lockedPaths;
    for (int row = 0; row < list.rowCount(); ++row) {
        if (value(row, Role::IsProject).toBool()) {
            list.toggleProject(value(row, Role::ItemId).toString());
            list.toggleProject(value(row, Role::ItemId).toString());
        } else if (value(row, Role::Locked).toBool()) {
            list.toggle(value(row, Role::Path).toString());
            lockedPaths << value(row, Role::Path).toString();
        }
    }
    list.setSelectedPaths(list.displayPaths());
    Listed listed;
    for (const bool english : {true, false}) {
        model.setEnglish(english);
        for (int row = 0; row < list.rowCount(); ++row) {
            if (value(row, Role::IsProject).toBool()) continue;
            const std::string path = value(row, Role::Path).toString().toStdString();
            const bool locked = value(row, Role::Locked).toBool() && holds(value(row, Role::LockedReason).toString(), said, english);
            EXPECT_FALSE(value(row, Role::Locked).toBool() && value(row, Role::Selected).toBool()) << path;
            const auto [entry, fresh] = listed.try_emplace(path, locked);
            if (!fresh) entry->second = entry->second && locked;
        }
    }
    EXPECT_EQ(list.offeredCount(), model.entryCount() - lockedPaths.size());
    // The removal of the selection is never asked for a locked folder: it is still there, told of
    // by no receipt.
    model.moveSelectedToTrash();
    EXPECT_TRUE(QTest::qWaitFor([&] { return model.hasReceipt() && !model.running(); }, 120000));
    for (const QString& path : lockedPaths) {
        EXPECT_TRUE(platform::pathExists(path.toStdString())) << path.toStdString();
        if (model.lastReceipt()) {
            EXPECT_FALSE(receiptPaths({*model.lastReceipt()}).contains(path.toStdString())) << path.toStdString();
        }
    }
    return listed;
}

// What the Coding Agents page shows now: each member of an entry it may clean, locked when its
// row says the refusal of the member's road for the method chosen now (the row locked with the
// reason, or the member named as staying in place). A locked row is never chosen.
Listed codingAgentsRows(codingagentsfeature::CodingAgentsModel& model, codingagentsfeature::CodingAgentsPageState& state,
                        scan::CleanupDestination method, const Said& said) {
    Listed listed;
    const auto& report = *model.report();
    for (const bool english : {true, false}) {
        state.setEnglish(english);
        std::map<std::string, QVariantMap> rows;
        for (const auto bucket : codingagentsfeature::kBuckets) {
            state.setBucket(bucket);
            for (const QVariant& value : state.rows()) {
                const QVariantMap row = value.toMap();
                if (row.value(QStringLiteral("kind")).toString() == QStringLiteral("entry"))
                    rows[row.value(QStringLiteral("id")).toString().toStdString()] = row;
            }
        }
        for (const auto& entry : report.entries()) {
            if (entry.handling().isKept() || !rows.contains(entry.id())) continue;
            const QVariantMap& row = rows.at(entry.id());
            const bool rowLocked = row.value(QStringLiteral("locked")).toBool();
            const QString note = row.value(QStringLiteral("lockedNote")).toString();
            EXPECT_FALSE(rowLocked && state.figures().effectiveSelection.contains(entry.id())) << entry.id();
            EXPECT_FALSE(rowLocked && row.value(QStringLiteral("selectable")).toBool()) << entry.id();
            for (const auto& member : entry.members(model.retentionDays(), report.generatedAt())) {
                const bool locked = entry.refusalOf(member, method).has_value() && holds(note, said, english);
                const auto [at, fresh] = listed.try_emplace(member.path(), locked);
                if (!fresh) at->second = at->second && locked;
            }
        }
    }
    // A locked member counts in no figure.
    for (std::size_t index = 0; index < report.entries().size(); ++index) {
        const auto& entry = report.entries()[index];
        if (entry.handling().isKept()) continue;
        std::int64_t bytes = 0;
        for (const auto& member : entry.offeredMembers(model.retentionDays(), report.generatedAt(), method))
            bytes += member.bytes();
        EXPECT_EQ(state.entryFigures().displayedBytes[index], bytes) << entry.id();
    }
    return listed;
}

void selectAllEverywhere(codingagentsfeature::CodingAgentsPageState& state) {
    for (const auto bucket : codingagentsfeature::kBuckets) {
        state.setBucket(bucket);
        if (state.figures().selectAll == codingagentsfeature::SelectAllAction::SelectAll) state.selectAllShown();
    }
}

// The Coding Agents page: Select All in every bucket takes no locked row, and the clean of what
// it took never asks for a locked member.
Listed codingAgentsPage(PageHost& host, const Said& said) {
    codingagentsfeature::CodingAgentsModel model(host.context, features::codingAgentsLiveChecks());
    EXPECT_TRUE(settled(model.runScan()));
    codingagentsfeature::CodingAgentsPageState state;
    state.setModel(&model);
    if (!model.report()) return {};
    const auto method = host.context->deletion().preferredDestination();
    selectAllEverywhere(state);
    const Listed listed = codingAgentsRows(model, state, method, said);
    EXPECT_FALSE(state.figures().effectiveSelection.empty()) << "Select All took nothing";
    std::vector<std::string> lockedMembers;
    for (const auto& entry : model.report()->entries()) {
        for (const auto& member : entry.members())
            if (entry.refusalOf(member, method)) lockedMembers.push_back(member.path());
    }
    settled(model.runClean(state.figures().effectiveSelection));
    const std::set<std::string> told = receiptPaths(model.receipts());
    for (const auto& path : lockedMembers) {
        EXPECT_TRUE(platform::pathExists(path)) << path;
        EXPECT_FALSE(told.contains(path)) << path << " was asked for";
    }
    return listed;
}

struct Page {
    std::string plugin;
    pluginkit::PluginMetadata metadata;
    std::function<Listed(PageHost&, const Said&)> run;
    std::vector<std::string> locked;  // what the page must list locked (relative to the home)
    // Of `locked`, what goes by the chosen method, deleted for good with "delete permanently":
    // no Trash is asked for it then.
    std::vector<std::string> deletedForGood = {};
};

using scan::CleanupDestination;
constexpr CleanupDestination kMethods[] = {CleanupDestination::Permanent, CleanupDestination::Trash};

std::string methodName(CleanupDestination method) {
    return method == CleanupDestination::Trash ? "move to Trash" : "delete permanently";
}

std::vector<Page> pages() {
    return {
        {categorycleanup::CategoryCleanupPlugin::metadata().id.rawValue, categorycleanup::CategoryCleanupPlugin::metadata(),
         categoryPage, {kRootCopy}},
        {duplicates::DuplicatesPlugin::metadata().id.rawValue, duplicates::DuplicatesPlugin::metadata(), duplicatesPage,
         {kRootDuplicate}},
        {installers::InstallersPlugin::metadata().id.rawValue, installers::InstallersPlugin::metadata(), installersPage,
         {kDriver}},
        {uninstall::UninstallPlugin::metadata().id.rawValue, uninstall::UninstallPlugin::metadata(), uninstallPage,
         {kLeftover}},
        {icloudcleanup::ICloudCleanupPlugin::metadata().id.rawValue, icloudcleanup::ICloudCleanupPlugin::metadata(),
         iCloudPage, {kRootCloudCopy}},
        {photocleanup::PhotoCleanupPlugin::metadata().id.rawValue, photocleanup::PhotoCleanupPlugin::metadata(),
         photosPage, {kRootPhoto}},
        {projectcleanup::ProjectCleanupPlugin::metadata().id.rawValue, projectcleanup::ProjectCleanupPlugin::metadata(),
         projectsPage, {kRootModules}},
        {codingagentsfeature::CodingAgentsPlugin::metadata().id.rawValue,
         codingagentsfeature::CodingAgentsPlugin::metadata(), codingAgentsPage, {kRootTranscript, kRootDebugLog},
         {kRootDebugLog}},
    };
}

TEST(ListedRemovalLocksPagesTest, EveryPageLocksWhatItsRoadRefusesAndTheSameFileAlike) {
    const workerclient::testing::UsingWorker worker(sorvi::testing::buildPath(SORVI_WORKER));
    if (sorvi::testing::actsAsRoot() && sorvi::testing::runInChild([] { return sorvi::testing::dropToUnprivilegedUser(); })
                                            .text.rfind("SKIP:", 0) == 0)
        GTEST_SKIP() << "the unprivileged user cannot be taken on here";
    std::map<std::string, std::map<std::string, bool>> byPath;  // path -> page and method -> locked
    for (const Page& page : pages())
      for (const CleanupDestination method : kMethods) {
        SCOPED_TRACE(page.plugin + ", " + methodName(method));
        SudoHome sudo;
        std::optional<PageHost> host;
        host.emplace(page.metadata, method, [&sudo](const std::string& folder) {
            return sudo.permission ? sudo.permission(folder) : cleanup::RemovalPreCheck::systemFolderPermission(folder);
        });
        makeHome(host->home, sudo);
        const Listed listed = page.run(*host, deniedText());
        for (const auto& relative : page.locked) {
            const std::string path = host->home / relative;
            ASSERT_TRUE(listed.contains(path)) << relative << " is not listed";
            EXPECT_TRUE(listed.at(path)) << relative << " is offered, yet its road refuses it";
            // A page that removes what it took (Select All, then its removal) never took it.
            EXPECT_TRUE(platform::pathExists(path)) << relative << " was removed";
        }
        std::size_t offered = 0;
        for (const auto& [path, locked] : listed) {
            byPath[path.substr(host->home.path().size())][page.plugin + ", " + methodName(method)] = locked;
            offered += locked ? 0 : 1;
        }
        EXPECT_GT(offered, 0u) << "the page offers nothing: every row locked is no lock";
        for (const auto& folder : sudo.lockedFolders) (void)::chmod(folder.c_str(), 0755);
    }
    for (const auto& [path, pagesListing] : byPath) {
        std::set<bool> states;
        for (const auto& [plugin, locked] : pagesListing) states.insert(locked);
        EXPECT_EQ(states.size(), 1u) << path << " is locked on one page and offered on another";
    }
}

// A file on a disk that has no Trash for the user (a disk mounted in the home whose top folder
// lets no one make one) is listed locked on every page whose road moves it to the Trash, in the
// words the Trash road's receipt uses, never offered; one the chosen method deletes for good is
// offered.
TEST(ListedRemovalLocksPagesTest, AFileOnADiskWithoutATrashSaysSoOnEveryPage) {
    const workerclient::testing::UsingWorker worker(sorvi::testing::buildPath(SORVI_WORKER));
    const Said noTrash{"不能移到回收站：这个磁盘上没有你可用的回收站", "Can't be moved to Trash: this disk has no Trash for you"};
    for (const Page& page : pages())
      for (const CleanupDestination method : kMethods) {
        SCOPED_TRACE(page.plugin + ", " + methodName(method));
        std::vector<std::string> disks;  // the folders on the disk without a Trash
        std::optional<PageHost> host;
        host.emplace(
            page.metadata, method, [](const std::string&) { return true; },
            [&disks](const std::string& folder) {
                return std::none_of(disks.begin(), disks.end(), [&folder](const std::string& disk) {
                    return folder == disk || folder.starts_with(disk + "/");
                });
            });
        SudoHome sudo;
        makeHome(host->home, sudo);
        // Here the user may change every folder: only the disk refuses.
        for (const auto& folder : sudo.lockedFolders) ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
        // The settings folder too, where the uninstall's leftover folder lies, and the project
        // whose dependency folder is on that disk with it.
        disks = sudo.lockedFolders;
        disks.push_back(host->home / ".config");
        disks.push_back(host->home / "Projects/webapp");
        const Listed listed = page.run(*host, noTrash);
        for (const auto& relative : page.locked) {
            const std::string path = host->home / relative;
            ASSERT_TRUE(listed.contains(path)) << relative << " is not listed";
            const bool forGood = method == CleanupDestination::Permanent &&
                                 std::find(page.deletedForGood.begin(), page.deletedForGood.end(), relative) !=
                                     page.deletedForGood.end();
            if (forGood) {
                EXPECT_FALSE(listed.at(path)) << relative << " is deleted for good, yet locked for the disk's Trash";
            } else {
                EXPECT_TRUE(listed.at(path)) << relative << " is offered, or locked without the disk's reason";
                EXPECT_TRUE(platform::pathExists(path)) << relative << " was removed";
            }
        }
        EXPECT_TRUE(std::any_of(listed.begin(), listed.end(), [](const auto& row) { return !row.second; }))
            << "the page offers nothing: every row locked is no lock";
        for (const auto& folder : sudo.lockedFolders) (void)::chmod(folder.c_str(), 0755);
    }
}

// The pages whose removal method the person chooses in Settings ("move to Trash" or "delete
// permanently"), each listing a file of a disk without a Trash for the user, read under a method
// and again after each change of method, with no new scan.
struct MethodPage {
    std::string plugin;
    pluginkit::PluginMetadata metadata;
    // Lays out the page's files, the disk's among them, and says the disk's folder and what the
    // page lists from it.
    std::function<std::pair<std::string, std::string>(PageHost&)> prepare;
    // Scans once, then reads the page after the host's method becomes each of `methods`.
    std::function<std::vector<Listed>(PageHost&, const Said&, const std::vector<scan::CleanupDestination>&)> run;
};

// Developer caches follow the chosen method: the Developer tab lists an editor's caches, one on the
// disk without a Trash. Its header counts as reclaimable only what the road of the method offers.
std::vector<Listed> categoryUnderMethods(PageHost& host, const Said& said,
                                         const std::vector<scan::CleanupDestination>& methods) {
    categorycleanup::CategoryCleanupModel model(host.context);
    host.setMethod(methods.front());
    EXPECT_TRUE(settled(model.runScan()));
    std::vector<Listed> out;
    for (const auto method : methods) {
        host.setMethod(method);
        Listed listed;
        for (int category = 0; category < model.categoryCount(); ++category) {
            reviewRows(model.entryRows(category), model.offeredPaths(category), said, listed);
            EXPECT_EQ(model.narrowed(category, model.entryPaths(category)), model.offeredPaths(category));
            if (model.summaryLine(category).isEmpty()) continue;  // nothing listed in this tab
            // The header's "at most … reclaimable" is what Select All takes, locked rows left out.
            std::set<std::string> offered;
            for (const QString& path : model.offeredPaths(category)) offered.insert(path.toStdString());
            for (const bool english : {true, false}) {
                model.setEnglish(english);
                const std::string reclaimable = kit::CapacityTexts::reclaimableDetail(
                    model.report()->capacity(offered).reclaimable,
                    english ? scan::AppResolvedLanguage::English : scan::AppResolvedLanguage::Chinese);
                EXPECT_NE(model.summaryLine(category).toStdString().find(reclaimable), std::string::npos)
                    << model.summaryLine(category).toStdString() << " does not say " << reclaimable;
                EXPECT_EQ(model.selectionDetail(model.entryPaths(category)), model.selectionDetail(model.offeredPaths(category)));
            }
        }
        out.push_back(std::move(listed));
    }
    return out;
}

std::pair<std::string, std::string> categoryFiles(PageHost& host) {
    host.home.writeFile(".config/Code/Cache/Cache_Data/data_1", std::string(20000, 'c'));
    host.home.writeFile(".config/Code/CachedData/abc123/bundle.js", std::string(9000, 'b'));
    return {host.home / ".config/Code/Cache", host.home / ".config/Code/Cache/Cache_Data"};
}

// Smart Clean's preview lists a cache location of its catalogue that lies on the disk: a row its
// clean empties, selectable or shown excluded with the reason.
std::vector<Listed> smartCleanUnderMethods(PageHost& host, const Said& said,
                                           const std::vector<scan::CleanupDestination>& methods) {
    host.setMethod(methods.front());
    smartclean::SmartCleanModel model(host.context);
    EXPECT_TRUE(settled(model.runPreview()));
    std::vector<Listed> out;
    for (const auto method : methods) {
        host.setMethod(method);
        model.refreshDestination();  // as the page does when it is shown and before it asks to clean
        model.selectAll();
        const QStringList selected = model.selectedPaths();
        const QVariantList buckets = model.bucketPaths();
        Listed listed;
        for (int bucket = 0; bucket < 2; ++bucket) {
            for (const QVariant& path : buckets.at(bucket).toList()) {
                listed[path.toString().toStdString()] = false;
                EXPECT_TRUE(selected.contains(path.toString())) << path.toString().toStdString();
            }
        }
        const QVariantList excluded = buckets.at(2).toList();
        const QVariantList rows = model.excludedRows();
        EXPECT_EQ(rows.size(), excluded.size());
        for (qsizetype row = 0; row < std::min(rows.size(), excluded.size()); ++row) {
            const std::string path = excluded.at(row).toString().toStdString();
            const std::string detail = rows.at(row).toMap().value(QStringLiteral("detail")).toString().toStdString();
            listed[path] = detail.find(said.en) != std::string::npos || detail.find(said.zh) != std::string::npos;
            EXPECT_FALSE(selected.contains(excluded.at(row).toString())) << path;
        }
        out.push_back(std::move(listed));
    }
    return out;
}

std::pair<std::string, std::string> smartCleanFiles(PageHost& host) {
    // Two cache locations the preview measures, the first on the disk without a Trash.
    std::vector<std::string> locations;
    for (const std::string& candidate : previews::LocalCleanPreview::traversalLocations(*host.environment.layout, {})) {
        if (platform::isWithin(candidate, host.home / ".cache") && candidate != host.home / ".cache") locations.push_back(candidate);
        if (locations.size() == 2) break;
    }
    EXPECT_EQ(locations.size(), 2u) << "the catalogue names too few cache locations in the home";
    for (const std::string& location : locations)
        host.home.writeFile(location.substr(host.home.path().size() + 1) + "/entry", std::string(30000, 'c'));
    return {locations.at(0), locations.at(0)};
}

// Coding Agents' suggested entries follow the chosen method: a cache on the disk without a Trash
// is deleted for good or locked for the Trash; its transcripts go to the Trash whatever the method.
std::vector<Listed> codingAgentsUnderMethods(PageHost& host, const Said& said,
                                             const std::vector<scan::CleanupDestination>& methods) {
    host.setMethod(methods.front());
    codingagentsfeature::CodingAgentsModel model(host.context, features::codingAgentsLiveChecks());
    EXPECT_TRUE(settled(model.runScan()));
    codingagentsfeature::CodingAgentsPageState state;
    state.setModel(&model);
    std::vector<Listed> out;
    if (!model.report()) return out;
    for (const auto method : methods) {
        host.setMethod(method);
        state.refreshMethod();  // as the page does before it asks to clean
        selectAllEverywhere(state);
        out.push_back(codingAgentsRows(model, state, method, said));
    }
    return out;
}

std::pair<std::string, std::string> codingAgentsFiles(PageHost& host) {
    host.home.writeFile(".local/share/claude/versions/2.0.14", "release");
    std::filesystem::create_directories(host.home / ".local/bin");
    std::filesystem::create_symlink(host.home / ".local/share/claude/versions/2.0.14", host.home / ".local/bin/claude");
    const auto now = std::chrono::system_clock::now();
    for (const std::string relative : {".claude/statsig/cache.json", ".claude/debug/session.txt"}) {
        host.home.writeFile(relative, std::string(6000, 'c'));
        codingagents::testsupport::setModified(host.home / relative, codingagents::testsupport::daysBefore(now, 3));
    }
    return {host.home / ".claude/statsig", host.home / ".claude/statsig/cache.json"};
}

std::vector<MethodPage> methodPages() {
    return {
        {codingagentsfeature::CodingAgentsPlugin::metadata().id.rawValue,
         codingagentsfeature::CodingAgentsPlugin::metadata(), codingAgentsFiles, codingAgentsUnderMethods},
        {categorycleanup::CategoryCleanupPlugin::metadata().id.rawValue, categorycleanup::CategoryCleanupPlugin::metadata(),
         categoryFiles, categoryUnderMethods},
        {smartclean::SmartCleanPlugin::metadata().id.rawValue, smartclean::SmartCleanPlugin::metadata(), smartCleanFiles,
         smartCleanUnderMethods},
    };
}

// On every page with a method, a file of a disk without a Trash for the user is locked with the
// disk's reason while the method is "move to Trash" and offered while it is "delete permanently",
// whichever the page was scanned under: the locks follow a change of method without a new scan.
TEST(ListedRemovalLocksPagesTest, ADiskWithoutATrashLocksOnlyForTheTrashOnEveryPageWithAMethod) {
    const workerclient::testing::UsingWorker worker(sorvi::testing::buildPath(SORVI_WORKER));
    const Said noTrash{"不能移到回收站：这个磁盘上没有你可用的回收站", "Can't be moved to Trash: this disk has no Trash for you"};
    using scan::CleanupDestination;
    for (const MethodPage& page : methodPages()) {
        for (const auto& methods : std::vector<std::vector<CleanupDestination>>{
                 {CleanupDestination::Trash, CleanupDestination::Permanent, CleanupDestination::Trash},
                 {CleanupDestination::Permanent, CleanupDestination::Trash}}) {
            SCOPED_TRACE(page.plugin + (methods.front() == CleanupDestination::Trash ? " scanned for the Trash"
                                                                                      : " scanned for deleting"));
            std::string disk;
            std::optional<PageHost> host;
            host.emplace(
                page.metadata, std::nullopt, [](const std::string&) { return true; },
                [&disk](const std::string& folder) { return disk.empty() || !platform::isWithin(folder, disk); });
            const auto [folder, onDisk] = page.prepare(*host);
            disk = folder;
            const std::vector<Listed> shown = page.run(*host, noTrash, methods);
            ASSERT_EQ(shown.size(), methods.size());
            for (std::size_t index = 0; index < methods.size(); ++index) {
                const bool toTrash = methods[index] == CleanupDestination::Trash;
                SCOPED_TRACE(toTrash ? "move to Trash" : "delete permanently");
                ASSERT_TRUE(shown[index].contains(onDisk)) << onDisk << " is not listed";
                EXPECT_EQ(shown[index].at(onDisk), toTrash)
                    << onDisk << (toTrash ? " is offered, yet the Trash road refuses it" : " is locked, yet deleting takes it");
                EXPECT_TRUE(std::any_of(shown[index].begin(), shown[index].end(), [](const auto& row) { return !row.second; }))
                    << "the page offers nothing: every row locked is no lock";
            }
        }
    }
}

// Every feature that declares a removal is in the table above, or named here with what keeps it
// out for now; a feature added later fails here until its page locks what its road refuses.
TEST(ListedRemovalLocksPagesTest, TheTableCoversEveryFeatureThatRemovesFiles) {
    const std::set<std::string> notYet{
        // Their scans ask the pre-check themselves, with their own roads' roots.
        "clean", "analyze"};
    std::set<std::string> covered;
    for (const Page& page : pages()) covered.insert(page.plugin);
    pagetest::expectEveryRemovingFeatureIn(covered, notYet);
    for (const std::string& id : notYet) EXPECT_FALSE(covered.contains(id)) << id;
}

}  // namespace
}  // namespace sorvi::appmodel::listedlocks
