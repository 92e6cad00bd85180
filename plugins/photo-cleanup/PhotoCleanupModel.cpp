/*
 * Drives the photo page: it reads the stored source and folders, runs scans and removals as tasks
 * of the plugin context, and turns the resulting state into maps and lists for QML. Slow work
 * captures shared pointers and copies, and its continuations bring the results back to the model's
 * thread, where m_state, m_folders and m_locations are changed. When the report changes,
 * reportDidChange must rebuild the id index, the best photos and the thumbnail loader's items;
 * selectionDidChange announces a changed selection, and changed() comes last. The getters compute
 * their texts from this state on each call, in the language of the moment.
 */
#include "plugins/photo-cleanup/PhotoCleanupModel.h"

#include <QDir>

#include <QFileInfo>
#include <QPointer>

#include <algorithm>
#include <chrono>

#include "core/scan-model/RawValue.h"
#include "core/scan-model/SizeText.h"
#include "platform/PhotoLibrary.h"
#include "platform/TreeEntryStat.h"
#include "platform/TreeWalker.h"
#include "plugin-kit/Background.h"
#include "plugin-kit/PluginTasks.h"
#include "plugins/photo-cleanup/FolderPhotoSource.h"
#include "plugins/photo-cleanup/LibraryPhotoSource.h"
#include "plugins/photo-cleanup/PhotoCleanupTexts.h"
#include "plugins/photo-cleanup/PhotoReviewRules.h"
#include "plugins/photo-cleanup/PhotoScanPipeline.h"
#include "ui-kit/qml/ImageIds.h"

namespace sorvi::photocleanup {

using pluginkit::PluginResult;
using pluginkit::TaskOutcome;
using pluginkit::TaskSpec;

// The raw value is put between quotes without any escaping, so it must not contain a quote or a
// backslash; fromSettingJson takes the same two quotes off again.
std::string toSettingJson(PhotoSourceKind kind) { return "\"" + std::string(scan::rawValue(kind)) + "\""; }

// Reads back what toSettingJson wrote. `out` is assigned only on success, so after a false return
// the caller still has the value it came with.
bool fromSettingJson(std::string_view json, PhotoSourceKind& out) {
    // The length is tested first: front and back are undefined on an empty view, and a lone quote
    // would pass as both ends, where 1 - 2 wraps around to a huge unsigned length.
    if (json.size() < 2 || json.front() != '"' || json.back() != '"') return false;
    const auto kind = scan::fromRawValue<PhotoSourceKind>(json.substr(1, json.size() - 2));
    if (!kind) return false;
    out = *kind;
    return true;
}

// Library is the default even where no library exists; source() then answers Folders without
// touching the stored value.
const pluginkit::PluginSettingKey<PhotoSourceKind> PhotoCleanupModel::sourceKey{"source", PhotoSourceKind::Library, {}};
// An empty stored list means that nothing was ever chosen, which is the one case where the
// constructor uses the default folders.
const pluginkit::PluginSettingKey<std::vector<pluginkit::RememberedLocation>> PhotoCleanupModel::foldersKey{"folders", {}, {}};

namespace {

// Stricter than canScan, which turns down only Denied and Restricted: in any other state that is
// not granted the scan can be asked for, and runScan answers with a notice.
bool accessGranted(platform::PhotoLibrary::Authorization authorization) {
    using Authorization = platform::PhotoLibrary::Authorization;
    return authorization == Authorization::Authorized || authorization == Authorization::Limited;
}

QString textOf(const std::string& text) { return QString::fromStdString(text); }

// Gives nothing for an unknown name; the callers then do nothing, return an empty list, or, in
// header, fall back to All.
std::optional<PhotoCategory> categoryNamed(const QString& text) {
    return scan::fromRawValue<PhotoCategory>(text.toStdString());
}

// A path whose status cannot be read counts as no folder, just like a path that leads to a file.
bool isFolder(const std::string& path) {
    const auto status = platform::lstatPath(path);
    return status && status->isDirectory();
}

}  // namespace

// What the stored folders are now, read off the main thread: each stored location resolved by
// the files service, or gone. A plain path an earlier release stored is taken again while a
// folder is there, and remembered.
PhotoCleanupModel::StoredFolders PhotoCleanupModel::readStoredFolders(pluginkit::PluginFiles& files,
                                                                      std::vector<pluginkit::RememberedLocation> stored,
                                                                      const std::vector<std::string>& defaults) {
    StoredFolders read;
    // Each default is remembered now so that saveFolders can store it once the person changes the
    // list. A default that cannot be remembered gets no location and will be listed but not
    // stored.
    for (const auto& path : defaults)
        if (auto location = files.remember(path)) read.defaults.emplace(path, std::move(*location));
    for (auto& entry : stored) {
        // Copied first, because the entry may be replaced or moved from below; a gone folder is
        // reported under the path it was stored with.
        const std::string chosen = entry.lastKnownPath;
        // An entry with no bookmark is upgraded only while its absolute path is still a folder.
        // Otherwise it keeps its empty bookmark, is not resolved below, and ends among the gone.
        if (entry.bookmark.empty() && !chosen.empty() && chosen.front() == '/' && isFolder(chosen)) {
            if (auto remembered = files.remember(chosen)) {
                entry = std::move(*remembered);
                read.upgraded = true;
            }
        }
        // Kept before resolving and before duplicates are dropped: this list may be written back
        // to the settings whole, so it must still hold the gone folders in their places.
        read.stored.push_back(entry);
        const auto resolved = entry.bookmark.empty() ? std::nullopt : files.resolve(entry);
        if (!resolved) {
            read.gone.push_back(chosen);
            continue;
        }
        // Two stored entries can resolve to the same path. Entries that both lead to /p give one
        // listed folder, while read.stored keeps the two of them.
        const bool listed = std::any_of(read.listed.begin(), read.listed.end(),
                                        [&](const auto& location) { return location.lastKnownPath == *resolved; });
        if (listed) continue;
        // The listed location takes the resolved path, so that the folder shown and its key in
        // m_locations agree after a folder has moved.
        entry.lastKnownPath = *resolved;
        read.listed.push_back(std::move(entry));
    }
    return read;
}

namespace {

// What a library removal did: all of them, or those whose assets are gone.
PluginResult<RemovalResult> removeFromLibrary(pluginkit::PluginPhotoLibrary& service,
                                              const std::shared_ptr<const platform::PhotoLibrary>& library,
                                              const RemovalPlan& plan) {
    const auto ids = plan.assetIdentifiers();
    // This waits for the service, so it belongs in the body of the removal task and not on the
    // model's thread.
    auto moved = pluginkit::awaitResult(service.moveToRecentlyDeleted(ids, plan.estimate));
    if (!moved.ok()) {
        // A refusal by the person becomes a value, so the task ends as finished and applyRemoval
        // deals with it. Other errors are returned as they came and fail the task.
        const auto reason = pluginkit::PhotoLibraryDeletionError::from(moved.error());
        if (reason && reason->kind == pluginkit::PhotoLibraryDeletionError::Case::Declined)
            return RemovalResult::declinedInPhotos();
        return moved.error();
    }
    PhotoIdSet missing;
    // The library is asked again only when the reported count differs from the ids asked for. With
    // 5 ids and a count of 3, a fetch that still returns 2 of them puts the other 3 into
    // `missing`. With equal counts, or without a library, `missing` stays empty.
    if (moved.value().deletedCount != static_cast<std::int64_t>(ids.size()) && library) {
        const auto remaining = library->fetchAssets(ids);
        const PhotoIdSet still(remaining.begin(), remaining.end());
        for (const auto& id : ids)
            if (!still.contains(id)) missing.insert(id);
    }
    return RemovalResult::ofLibrary(ids, moved.value().deletedCount, missing);
}

// Waits for the Trash on the task's thread. An error is passed on unchanged; otherwise the result
// is made from the receipt, not from what the plan asked for.
PluginResult<RemovalResult> moveFilesToTrash(pluginkit::PluginTrash& trash, const RemovalPlan& plan) {
    auto receipt = pluginkit::awaitResult(trash.moveToTrash(PhotoCleanupModel::trashRequest(plan)));
    if (!receipt.ok()) return receipt.error();
    return RemovalResult::ofReceipt(receipt.value());
}

}  // namespace

// Uses the plan alone and nothing of the model, which lets moveFilesToTrash call it from the
// task's thread.
pluginkit::TrashRequest PhotoCleanupModel::trashRequest(const RemovalPlan& plan) {
    pluginkit::TrashRequest request;
    request.paths = plan.filePaths();
    request.estimatedBytes = plan.estimatedBytes();
    request.scope = cleanup::CleanupPlanScope::Analysis;
    request.rationale = scan::DeletionRationale::UserSelected;
    // Each file as it was listed: one replaced since the scan is skipped.
    request.knownItems = plan.knownItems();
    return request;
}

// A null library is allowed: m_library then wraps an unavailable one, so it always holds a source,
// and source() answers Folders. Both m_library and m_libraryAvailable are initialised from
// m_libraryAccess, which must therefore be declared before them in the class.
PhotoCleanupModel::PhotoCleanupModel(std::shared_ptr<pluginkit::PluginContext> context,
                                     std::shared_ptr<const platform::PhotoLibrary> library,
                                     std::vector<std::string> defaultFolders, QObject* parent)
    : QObject(parent),
      m_context(std::move(context)),
      m_libraryAccess(std::move(library)),
      m_library(std::make_shared<LibraryPhotoSource>(
          m_libraryAccess ? m_libraryAccess : std::make_shared<const platform::UnavailablePhotoLibrary>())),
      m_libraryAvailable(m_libraryAccess != nullptr) {
    // The stored choice is kept as it is, even when there is no library to serve it; source() is
    // what the rest of the model should ask.
    m_source = m_context->settings().get(sourceKey);
    // The chosen folders are resolved off the main thread (it reads the disks): until then the
    // page lists none, and the defaults only when nothing was ever chosen.
    std::vector<pluginkit::RememberedLocation> stored = m_context->settings().get(foldersKey);
    std::vector<std::string> defaults;
    // `defaults` stays empty when anything was stored, so the background read then remembers no
    // default folders, and m_folders stays empty until applyStoredFolders runs.
    if (stored.empty()) m_folders = defaults = std::move(defaultFolders);
    // The background part holds the context and copies of the lists but not the model. The
    // continuation runs on the model's thread and checks this pointer before it touches a member.
    QPointer<PhotoCleanupModel> self(this);
    m_foldersRead = pluginkit::runInBackground([context = m_context, stored = std::move(stored), defaults] {
                        return readStoredFolders(context->files(), stored, defaults);
                    }).then(this, [self](StoredFolders read) {
        if (self) self->applyStoredFolders(std::move(read));
    });
    // makeSource reads m_source and m_folders, so both must be set by now. This first source is a
    // provisional one: applyStoredFolders points the loader at another when the folders are
    // resolved.
    pointThumbnailsAt(makeSource());
    // The number goes into the addresses imageUrl makes and tells this model's loader from others.
    m_imagesNumber = PhotoThumbnailLoader::publish(m_thumbnails);
}

PhotoCleanupModel::~PhotoCleanupModel() = default;

// Second half of the constructor's work, on the model's thread. The person may have added a folder
// in the meantime, so what was read is merged into the current lists instead of replacing them.
void PhotoCleanupModel::applyStoredFolders(StoredFolders read) {
    // emplace leaves an existing entry alone, so a folder chosen while the defaults were being
    // read keeps its own location.
    for (auto& [path, location] : read.defaults) m_locations.emplace(path, std::move(location));
    // With nothing stored, m_folders already holds the defaults and stays as it is.
    if (!read.stored.empty()) {
        std::vector<std::string> folders;
        // The resolved folders come first, in stored order. Here the fresh location replaces any
        // earlier one under the same path.
        for (auto& location : read.listed) {
            folders.push_back(location.lastKnownPath);
            m_locations.insert_or_assign(location.lastKnownPath, std::move(location));
        }
        // A folder added while the stored ones were read stays listed.
        for (const auto& folder : m_folders)
            if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
        m_folders = std::move(folders);
        // The earlier plain form is written again as remembered locations; the gone folders stay
        // stored (a disk mounted later brings its folder back) until the person changes the list.
        if (read.upgraded) m_context->settings().set(foldersKey, read.stored);
        // Since gone folders stay stored, this notice returns at each start until they resolve
        // again or the list is changed.
        if (!read.gone.empty()) m_state.notice = PhotoCleanupTexts::foldersGone(read.gone, QDir::homePath().toStdString());
    }
    // A folder source is made from the list as it is at that moment, so the loader needs a new one
    // now that the list is final.
    pointThumbnailsAt(makeSource());
    Q_EMIT changed();
}

// The source in effect. Without a library it is Folders whatever was stored, and m_source keeps
// the choice for a start that has one.
PhotoSourceKind PhotoCleanupModel::source() const noexcept {
    return m_libraryAvailable ? m_source : PhotoSourceKind::Folders;
}

// Compared with the stored choice and not with source(): when Library is stored but unavailable,
// choosing Folders is still a change that has to be saved.
void PhotoCleanupModel::setSource(PhotoSourceKind source) {
    if (source == m_source) return;
    m_context->settings().set(sourceKey, source);
    // The value is read back to learn whether the store took it. Nothing else has changed by then,
    // so a refusal needs no undoing, and the signal lets the page's control return to the old
    // source.
    if (m_context->settings().get(sourceKey) != source) {
        // The store refused it (the host tells why): the page stays on the stored source.
        Q_EMIT changed();
        return;
    }
    m_source = source;
    // The state is cleared before the two announcements, because reportDidChange rebuilds its
    // tables from what m_state holds. runScan points the thumbnail loader at the new source before
    // the next scan.
    m_state.clearForSourceChange();
    reportDidChange();
    selectionDidChange();
    Q_EMIT changed();
}

// The library source is one shared object for the life of the model, while a folder source is made
// anew on each call from the current list and folderLimit.
std::shared_ptr<const PhotoSource> PhotoCleanupModel::makeSource() const {
    if (source() == PhotoSourceKind::Library) return m_library;
    return std::make_shared<FolderPhotoSource>(m_folders, folderLimit);
}

// Folders need at least one entry in the list. The library pointer can be used without a test
// below, since source() answers Library only when there is one.
bool PhotoCleanupModel::canScan() const {
    if (source() == PhotoSourceKind::Folders) return !m_folders.empty();
    using Authorization = platform::PhotoLibrary::Authorization;
    const auto authorization = m_libraryAccess->authorization();
    return authorization != Authorization::Denied && authorization != Authorization::Restricted;
}

void PhotoCleanupModel::pointThumbnailsAt(std::shared_ptr<const PhotoSource> source) {
    m_thumbnails->setSource(std::move(source));
}

// Must run after each change to the report or its photos: m_index holds positions in report->all,
// and an old index would point at the wrong photo or past the end. Without a report the tables
// become empty.
void PhotoCleanupModel::reportDidChange() {
    m_index.clear();
    m_best.clear();
    // A new table is filled and handed over whole; the one the loader already has is not edited.
    auto known = std::make_shared<PhotoThumbnailLoader::KnownItems>();
    if (m_state.report) {
        const auto& all = m_state.report->all;
        for (std::size_t i = 0; i < all.size(); ++i) {
            // emplace keeps the first entry if an id occurs twice, so the index and the loader's
            // table agree on the photo.
            m_index.emplace(all[i].id(), i);
            known->emplace(all[i].id(), all[i]);
        }
        // The best photo of a group is its first one, so m_best follows the order of the items and
        // an empty group adds nothing.
        for (const auto& group : m_state.report->similarGroups)
            if (!group.items.empty()) m_best.insert(group.items.front().id());
    }
    m_thumbnails->setKnownItems(std::move(known));
    // Counted up before the signal, so that a slot called from it already reads the new revision.
    ++m_reportRevision;
    Q_EMIT reportChanged();
}

// Call it after the selection has changed: directly connected slots run inside the emit and read
// the selection and the revision at once.
void PhotoCleanupModel::selectionDidChange() {
    ++m_selectionRevision;
    Q_EMIT selectionChanged();
}

// The chooser is asked to start at the first listed folder, or gets no start when the list is
// empty. The future covers the choice, the remembering and the taking of the folder, not just the
// dialogue.
QFuture<void> PhotoCleanupModel::addFolder() {
    const std::optional<std::string> start =
        m_folders.empty() ? std::nullopt : std::optional<std::string>(m_folders.front());
    // Finished once the chosen folder was taken (or the model went first: cancelled).
    auto added = std::make_shared<QPromise<void>>();
    // Both continuations share the promise. If they are dropped with the model before finish is
    // called, destroying the last reference cancels the future, so a waiter is not left hanging.
    added->start();
    QFuture<void> future = added->future();
    m_context->files()
        .chooseFolder(PhotoCleanupTexts::chooseFolderMessage(), start)
        .then(this, [this, added](std::optional<std::string> chosen) {
            // Closing the chooser without a choice is a normal end: the future finishes and
            // nothing changes.
            if (!chosen) {
                added->finish();
                return;
            }
            // Remembering reads the disk, which may be a share that stopped answering: off the
            // main thread, and taken only while this model is there.
            pluginkit::runInBackground(
                this, [context = m_context, path = *chosen] { return context->files().remember(path); },
                [this, path = *chosen, added](std::optional<pluginkit::RememberedLocation> location) {
                    // The folder is taken before the promise finishes, so whoever waits on the
                    // future finds the list already updated.
                    takeChosenFolder(path, std::move(location));
                    added->finish();
                });
        });
    return future;
}

// Runs on the model's thread with the outcome of remembering `path`. No location means the folder
// is turned down with a notice; otherwise it joins the list through changeFolders.
void PhotoCleanupModel::takeChosenFolder(const std::string& path, std::optional<pluginkit::RememberedLocation> location) {
    if (!location) {
        // A folder that cannot be found again at the next start is not taken silently.
        m_state.notice = PhotoCleanupTexts::folderNotRemembered(path, QDir::homePath().toStdString());
        Q_EMIT changed();
        return;
    }
    // The remembered path is the one compared, listed and used as the key, even if it differs from
    // the chosen one. It is copied because the location is moved from below.
    const std::string folder = location->lastKnownPath;
    // A folder that is already listed changes nothing: no save, no dropped report and no signal.
    if (std::find(m_folders.begin(), m_folders.end(), folder) != m_folders.end()) return;
    // The location must be in the map before changeFolders runs, because saveFolders stores only
    // folders it finds there.
    m_locations.insert_or_assign(folder, std::move(*location));
    std::vector<std::string> folders = m_folders;
    folders.push_back(folder);
    changeFolders(std::move(folders));
}

// Edits a copy, so that m_folders stays as it was if the store refuses the shorter list. The
// location stays in m_locations, where it does no more than wait for the folder to be added again.
void PhotoCleanupModel::removeFolder(const std::string& folder) {
    std::vector<std::string> folders = m_folders;
    std::erase(folders, folder);
    changeFolders(std::move(folders));
}

void PhotoCleanupModel::changeFolders(std::vector<std::string> folders) {
    // A report of other folders is dropped; folders the store refused leave everything as it was.
    if (saveFolders(std::move(folders))) {
        // The report goes first and the index after it, so that photoOf finds no photo of the old
        // folders.
        m_state.report.reset();
        reportDidChange();
    }
    // Sent after a refusal too, so that the page shows the unchanged list again.
    Q_EMIT changed();
}

// Returns whether the settings now hold the list; m_folders is assigned only in that case, so the
// page and the store do not drift apart.
bool PhotoCleanupModel::saveFolders(std::vector<std::string> folders) {
    // Each folder as the files service remembered it; one it could not remember (a default that
    // is not there) is listed and not stored.
    std::vector<pluginkit::RememberedLocation> stored;
    // For the folders A, B and C with no location for B, A and C are stored while all three are
    // listed.
    for (const auto& folder : folders)
        if (const auto found = m_locations.find(folder); found != m_locations.end()) stored.push_back(found->second);
    m_context->settings().set(foldersKey, stored);
    // The read-back list is compared entry by entry and in order. Saving a list equal to the
    // stored one also counts as success.
    if (m_context->settings().get(foldersKey) != stored) return false;
    m_folders = std::move(folders);
    return true;
}

// The returned future ends after the outcome has been applied, not when the scan's body ends. It
// is ready at once when no scan is started.
QFuture<void> PhotoCleanupModel::runScan() {
    // Tested before canScan so that missing access is explained by a notice; a scan that canScan
    // turns down ends silently.
    if (source() == PhotoSourceKind::Library && !accessGranted(m_libraryAccess->authorization())) {
        m_state.notice = PhotoCleanupTexts::libraryAccessNeeded();
        Q_EMIT changed();
        return QtFuture::makeReadyFuture();
    }
    if (!canScan()) return QtFuture::makeReadyFuture();
    auto scanned = makeSource();
    // The loader gets the very source that is about to be scanned, so the thumbnails of the coming
    // report are asked of the source that listed its photos.
    pointThumbnailsAt(scanned);
    TaskSpec spec{PhotoCleanupTexts::scanTaskTitle(), PhotoCleanupTexts::scanTaskDetail(), true};
    // The body captures the source and the context by shared pointer and not the model, which may
    // be destroyed while the scan is running.
    auto task = m_context->tasks().run<PhotoCleanupReport>(
        std::move(spec), [scanned, context = m_context](pluginkit::TaskHandle<pluginkit::PluginTasks::NoItem>& handle) {
            PhotoScanOptions options;
            // Files go the Trash road: the photos it will refuse are listed locked. The road's
            // pre-check reads the disk, so it is asked here, on the scan's thread.
            if (scanned->kind() == PhotoSourceKind::Folders) options.removalCheck = context->trash().listingPreCheck();
            return PhotoScanPipeline::scanPhotos(*scanned, handle.control(), options);
        });
    return task.then(this, [this](TaskOutcome<PhotoCleanupReport> outcome) {
        // A cancelled or failed scan leaves the earlier report, selection and category in place.
        if (outcome.kind != TaskOutcome<PhotoCleanupReport>::Case::Finished || !outcome.value) return;
        // applyScan answers with the category to show. The time is taken when the result arrives,
        // so ages are measured from the end of the scan and not from its start.
        m_category = m_state.applyScan(std::move(*outcome.value), std::chrono::system_clock::now());
        reportDidChange();
        selectionDidChange();
        Q_EMIT changed();
    });
}

// Works on the plan made at the start. The body and the continuation each get their own copy,
// because the person may change the selection while the removal runs and the result must be
// applied to what was really asked for.
QFuture<void> PhotoCleanupModel::runRemoval() {
    // Without a plan nothing is started and no signal is sent.
    auto plan = m_state.removalPlan();
    if (!plan) return QtFuture::makeReadyFuture();
    TaskSpec spec{PhotoCleanupTexts::removalTaskTitle(plan->kind), PhotoCleanupTexts::removalTaskDetail(plan->kind),
                  false};
    auto context = m_context;
    auto library = m_libraryAccess;
    auto task = m_context->tasks().run<RemovalResult>(
        std::move(spec),
        [context, library, plan = *plan](pluginkit::TaskHandle<pluginkit::PluginTasks::NoItem>&) {
            // The road is chosen by the plan's own kind, not by source(), which may have changed
            // since the report was made.
            if (plan.kind == PhotoSourceKind::Library) return removeFromLibrary(context->photoLibrary(), library, plan);
            return moveFilesToTrash(context->trash(), plan);
        });
    return task.then(this, [this, plan = *plan](TaskOutcome<RemovalResult> outcome) {
        using Case = TaskOutcome<RemovalResult>::Case;
        // Only a finished run touches the report and the selection. A failure passes its message
        // to the state, with a busy runner told apart from other causes, and a cancelled run
        // changes neither.
        if (outcome.kind == Case::Finished && outcome.value) {
            m_state.applyRemoval(plan, *outcome.value);
            reportDidChange();
            selectionDidChange();
        } else if (outcome.kind == Case::Failed && outcome.failure) {
            m_state.applyRemovalFailure(outcome.failure->kind == pluginkit::TaskFailure::Kind::busy(),
                                        outcome.failure->message);
        }
        Q_EMIT changed();
    });
}

// Fetches the sizes the state still waits for. The disk or library is read in the background and
// the answer is applied on the model's thread.
QFuture<void> PhotoCleanupModel::loadSelectedSizes() {
    // The loader's source is used because runScan pointed it at the one it scanned. It is checked
    // before the pending requests are taken, so that they stay with the state when there is no
    // source to answer them.
    const auto source = m_thumbnails->source();
    if (!source) return QtFuture::makeReadyFuture();
    auto pending = m_state.takePendingSizeRequests();
    if (pending.empty()) return QtFuture::makeReadyFuture();
    QPointer<PhotoCleanupModel> self(this);
    return pluginkit::runInBackground([source, pending = std::move(pending)] { return source->byteSizes(pending); })
        .then(this, [self](PhotoByteSizes sizes) {
            if (!self) return;
            // Only sizes that were unknown change what the page lists.
            const bool news = std::any_of(sizes.begin(), sizes.end(), [&](const auto& entry) {
                const PhotoItem* photo = self->photoOf(entry.first);
                return photo != nullptr && !photo->byteSize;
            });
            // A size that was known already, or one for a photo no longer in the report, is no
            // news. If the whole answer is like that, the index is not rebuilt and the page is not
            // told.
            if (!news) return;
            self->m_state.applySizes(sizes);
            self->reportDidChange();
            Q_EMIT self->changed();
        });
}

// The pointer leads into report->all and holds only until the report changes, so a caller that
// alters the state must copy the photo first. An unknown id, or no report, gives null.
const PhotoItem* PhotoCleanupModel::photoOf(const std::string& id) const {
    if (!m_state.report) return nullptr;
    const auto found = m_index.find(id);
    // The range test covers a position recorded for a longer list than the report holds now.
    if (found == m_index.end() || found->second >= m_state.report->all.size()) return nullptr;
    return &m_state.report->all[found->second];
}

void PhotoCleanupModel::toggle(const std::string& id) {
    if (const PhotoItem* photo = photoOf(id)) {
        // Copied because the pointer leads into the report that m_state itself owns, and toggle
        // changes that state.
        const PhotoItem copy = *photo;
        m_state.toggle(copy);
        selectionDidChange();
        Q_EMIT changed();
    }
}

// The state picks the photos; both signals go out even when the selection ends up the same.
void PhotoCleanupModel::selectAll(PhotoCategory category) {
    m_state.selectAll(category);
    selectionDidChange();
    Q_EMIT changed();
}

void PhotoCleanupModel::deselectAll(PhotoCategory category) {
    m_state.deselectAll(category);
    selectionDidChange();
    Q_EMIT changed();
}

// A category with no photos starts no session, and a session already under way is then left alone.
void PhotoCleanupModel::startReview(PhotoCategory category) {
    if (!m_state.report || m_state.report->items(category).empty()) return;
    // Counts the sessions started, so two reviews of the same category one after the other have
    // different numbers.
    ++m_reviewNumber;
    m_state.review = ReviewSession::starting(category, *m_state.report);
    Q_EMIT changed();
}

// Only the session is dropped. No change of selection is announced, since decideReview announced
// each decision as it was made.
void PhotoCleanupModel::endReview() {
    m_state.review.reset();
    Q_EMIT changed();
}

// A decision can change the selection, so it is announced at once and not saved up until the
// review ends; undoReview does the same on the way back.
void PhotoCleanupModel::decideReview(bool remove) {
    m_state.decideReview(remove);
    selectionDidChange();
    Q_EMIT changed();
}

void PhotoCleanupModel::undoReview() {
    m_state.undoReview();
    selectionDidChange();
    Q_EMIT changed();
}

void PhotoCleanupModel::clearNotice() {
    m_state.notice.reset();
    Q_EMIT changed();
}

// The runs' futures are dropped here and below: each run tells its outcome, failures with
// their cause, on the page itself; the futures are for tests to wait on.
void PhotoCleanupModel::scan() { (void)runScan(); }
void PhotoCleanupModel::removeSelected() { (void)runRemoval(); }
void PhotoCleanupModel::chooseFolder() { (void)addFolder(); }
// The QString overloads here and below are for QML: they convert the text to UTF-8 and call the
// std::string or enum overloads, which hold the logic.
void PhotoCleanupModel::removeFolder(const QString& folder) { removeFolder(folder.toStdString()); }
void PhotoCleanupModel::toggle(const QString& id) { toggle(id.toStdString()); }

// A name that is no category is ignored, without a signal.
void PhotoCleanupModel::selectAll(const QString& category) {
    if (const auto named = categoryNamed(category)) selectAll(*named);
}

void PhotoCleanupModel::deselectAll(const QString& category) {
    if (const auto named = categoryNamed(category)) deselectAll(*named);
}

// Names the source in effect, so the page sees folders when there is no library, whatever is
// stored.
QString PhotoCleanupModel::sourceText() const { return textOf(std::string(scan::rawValue(source()))); }

// An unknown name is ignored and leaves the setting as it was.
void PhotoCleanupModel::setSourceText(const QString& text) {
    if (const auto kind = scan::fromRawValue<PhotoSourceKind>(text.toStdString())) setSource(*kind);
}

QStringList PhotoCleanupModel::folderList() const {
    QStringList list;
    for (const auto& folder : m_folders) list.append(textOf(folder));
    return list;
}

QString PhotoCleanupModel::categoryText() const { return textOf(std::string(scan::rawValue(m_category))); }

// Setting the current category again ends here, so a binding that writes the value back does not
// set off another signal.
void PhotoCleanupModel::setCategoryText(const QString& text) {
    const auto named = categoryNamed(text);
    if (!named || *named == m_category) return;
    m_category = *named;
    Q_EMIT changed();
}

// The notice holds its text in both languages (the folders it names, written from "~"): the
// page's language of the moment picks one, so a notice on screen follows a change of language.
QString PhotoCleanupModel::noticeText() const { return m_state.notice ? text(*m_state.notice) : QString(); }

int PhotoCleanupModel::selectedCountAll() const {
    return static_cast<int>(m_state.selectedCount(PhotoCategory::All));
}

qint64 PhotoCleanupModel::selectedBytes() const { return m_state.selectedBytes(); }

// Sorted so that equal selections give equal lists, in whatever order the set is walked.
QStringList PhotoCleanupModel::selectedIds() const {
    QStringList ids;
    for (const auto& id : m_state.selection) ids.append(textOf(id));
    ids.sort();
    return ids;
}

void PhotoCleanupModel::startReview(const QString& category) {
    if (const auto named = categoryNamed(category)) startReview(*named);
}

// The run's own continuation still receives the outcome and, for a cancelled run, leaves the
// report and the selection alone.
void PhotoCleanupModel::cancelTask() { m_context->tasks().cancel(); }

void PhotoCleanupModel::openPlugin(const QString& pluginId) {
    if (!pluginId.isEmpty()) m_context->router().open(pluginId.toStdString(), std::nullopt);
}

void PhotoCleanupModel::setEnglish(bool english) {
    if (m_english == english) return;
    m_english = english;
    // Every text and every photo entry (dates) is written again.
    ++m_reportRevision;
    Q_EMIT reportChanged();
    Q_EMIT changed();
}

// The object belongs to the context's task runner; the caller must not delete it or use it after
// the context is gone.
pluginkit::PluginTaskStatus* PhotoCleanupModel::statusObject() const { return &m_context->tasks().status(); }

scan::AppResolvedLanguage PhotoCleanupModel::language() const noexcept {
    return m_english ? scan::AppResolvedLanguage::English : scan::AppResolvedLanguage::Chinese;
}

QString PhotoCleanupModel::text(const scan::LocalizedText& localized) const { return textOf(localized.in(language())); }

// The keys are the same in both languages and only the values follow the current one, so the map
// has to be read again after setEnglish.
QVariantMap PhotoCleanupModel::texts() const {
    QVariantMap map;
    for (const auto& [key, localized] : PhotoCleanupTexts::pageTexts()) map.insert(textOf(key), text(localized));
    return map;
}

// A report on screen keeps the source it was made from; the current choice counts only while there
// is none.
QString PhotoCleanupModel::reportSourceText() const {
    const PhotoSourceKind kind = m_state.report ? m_state.report->source : source();
    return textOf(std::string(scan::rawValue(kind)));
}

int PhotoCleanupModel::photoCount() const {
    return m_state.report ? static_cast<int>(m_state.report->all.size()) : 0;
}

bool PhotoCleanupModel::hasFindings() const { return m_state.report && m_state.report->hasFindings(); }

QString PhotoCleanupModel::noFindingsText() const {
    return text(PhotoCleanupTexts::noFindings(m_state.report ? m_state.report->scannedCount : 0));
}

QString PhotoCleanupModel::emptySubtitle() const { return text(PhotoCleanupTexts::emptySubtitle(source())); }

QString PhotoCleanupModel::scanTitle() const {
    return text(PhotoCleanupTexts::pageText(m_state.report ? "rescan" : "scan"));
}

// One card for each finding category in the order of findingCategories; All holds no findings and
// gets no card.
QVariantList PhotoCleanupModel::introCards() const {
    QVariantList cards;
    for (const PhotoCategory category : findingCategories) {
        cards.append(QVariantMap{
            {QStringLiteral("category"), textOf(std::string(scan::rawValue(category)))},
            {QStringLiteral("symbol"), textOf(std::string(photoCategorySymbol(category)))},
            {QStringLiteral("title"), text(photoCategoryTitle(category))},
            {QStringLiteral("description"), text(PhotoCleanupTexts::introDescription(category))},
            {QStringLiteral("defaultLine"), text(PhotoCleanupTexts::introDefaultLine(category))},
            {QStringLiteral("selectedByDefault"), PhotoCleanupTexts::selectedByDefault(category)},
        });
    }
    return cards;
}

// Unlike introCards this includes All. The tiles are made without a report too, with a count of 0.
QVariantList PhotoCleanupModel::summaryTiles() const {
    QVariantList tiles;
    for (const PhotoCategory category :
         {PhotoCategory::Similar, PhotoCategory::Screenshots, PhotoCategory::Blurry, PhotoCategory::All}) {
        std::int64_t count = 0;
        // Similar counts groups and the other tiles count photos: two groups of three photos show
        // 2, not 6. The unit text is asked for with the same number.
        if (m_state.report)
            count = category == PhotoCategory::Similar
                        ? static_cast<std::int64_t>(m_state.report->similarGroups.size())
                        : static_cast<std::int64_t>(m_state.report->items(category).size());
        // Below 1 the bytes line and the selected line stay empty, so photos without known sizes
        // show no size instead of a zero.
        const std::int64_t bytes = m_state.totalBytes(category);
        const std::int64_t selected = m_state.selectedCount(category);
        tiles.append(QVariantMap{
            {QStringLiteral("category"), textOf(std::string(scan::rawValue(category)))},
            {QStringLiteral("symbol"), textOf(std::string(photoCategorySymbol(category)))},
            {QStringLiteral("title"), text(photoCategoryTitle(category))},
            {QStringLiteral("count"), QString::number(count)},
            {QStringLiteral("countIsZero"), count == 0},
            {QStringLiteral("unit"), text(PhotoCleanupTexts::countUnit(category, count))},
            {QStringLiteral("bytesText"), bytes >= 1 ? textOf(scan::SizeText::bytes(bytes)) : QString()},
            {QStringLiteral("selectedText"), selected >= 1 ? text(PhotoCleanupTexts::tileSelected(selected)) : QString()},
            {QStringLiteral("isCurrent"), category == m_category},
        });
    }
    return tiles;
}

// An unknown name is treated as All, which has no button to select everything. Selecting none is
// offered as soon as one photo of the category is selected.
QVariantMap PhotoCleanupModel::header(const QString& category) const {
    const auto named = categoryNamed(category).value_or(PhotoCategory::All);
    const bool hasItems = m_state.report && !m_state.report->items(named).empty();
    return {
        {QStringLiteral("title"), text(photoCategoryTitle(named))},
        {QStringLiteral("detail"), text(PhotoCleanupTexts::categoryDetail(named))},
        {QStringLiteral("hasItems"), hasItems},
        {QStringLiteral("showSelectAll"), named != PhotoCategory::All},
        {QStringLiteral("canSelectNone"), m_state.selectedCount(named) > 0},
    };
}

// Counts the whole selection, not just the current category. The button's wording follows the
// report's source, or the current one when there is no report.
QVariantMap PhotoCleanupModel::actionBar() const {
    const auto count = static_cast<std::int64_t>(m_state.selection.size());
    const PhotoSourceKind kind = m_state.report ? m_state.report->source : source();
    return {
        {QStringLiteral("count"), static_cast<qint64>(count)},
        {QStringLiteral("countLine"), text(PhotoCleanupTexts::actionBarCount(count))},
        {QStringLiteral("bytesLine"), text(PhotoCleanupTexts::actionBarBytes(m_state.selectedBytes()))},
        {QStringLiteral("buttonTitle"), text(PhotoCleanupTexts::actionBarButton(kind))},
    };
}

QVariantMap PhotoCleanupModel::removalSheet() const {
    // The library's wording only for a report of the library; the Trash's otherwise.
    const PhotoSourceKind kind =
        m_state.report && m_state.report->source == PhotoSourceKind::Library ? PhotoSourceKind::Library
                                                                              : PhotoSourceKind::Folders;
    const auto count = static_cast<std::int64_t>(m_state.selection.size());
    const std::int64_t bytes = m_state.selectedBytes();
    QVariantList rows;
    // Sums the rows below, so that selected photos outside the finding categories can be told as a
    // remainder.
    std::int64_t counted = 0;
    for (const PhotoCategory category : findingCategories) {
        const std::int64_t n = m_state.selectedCount(category);
        counted += n;
        if (n >= 1)
            rows.append(QVariantMap{{QStringLiteral("symbol"), textOf(std::string(photoCategorySymbol(category)))},
                                    {QStringLiteral("title"), text(photoCategoryTitle(category))},
                                    {QStringLiteral("count"), QString::number(n)}});
    }
    // With 10 photos selected, of which 4 are similar, 3 are screenshots and 1 is blurry, 8 are
    // counted and this row shows the other 2. It is left out when nothing remains.
    if (count - counted > 0)
        rows.append(QVariantMap{{QStringLiteral("symbol"), QStringLiteral("photo.on.rectangle")},
                                {QStringLiteral("title"), text(PhotoCleanupTexts::pageText("otherPhotos"))},
                                {QStringLiteral("count"), QString::number(count - counted)}});
    return {
        {QStringLiteral("library"), kind == PhotoSourceKind::Library},
        {QStringLiteral("icon"), kind == PhotoSourceKind::Library ? QStringLiteral("photo.on.rectangle.angled")
                                                                  : QStringLiteral("trash")},
        {QStringLiteral("title"), text(PhotoCleanupTexts::removalTitle(count))},
        {QStringLiteral("aboutLine"), bytes >= 1 ? text(PhotoCleanupTexts::about(bytes)) : QString()},
        {QStringLiteral("rows"), rows},
        {QStringLiteral("explanation"), text(PhotoCleanupTexts::removalExplanation(kind))},
        {QStringLiteral("confirmTitle"), text(PhotoCleanupTexts::removalConfirm(kind))},
    };
}

// An empty map means that there is no cleanup to tell of. The failed line is empty unless at least
// one photo failed.
QVariantMap PhotoCleanupModel::lastCleanup() const {
    if (!m_state.lastCleanup) return {};
    const CleanupSummary& summary = *m_state.lastCleanup;
    return {
        {QStringLiteral("title"), text(PhotoCleanupTexts::doneTitle(summary.count, summary.bytes))},
        {QStringLiteral("where"), text(PhotoCleanupTexts::doneWhere(summary.source))},
        {QStringLiteral("failedLine"), summary.failed >= 1 ? text(PhotoCleanupTexts::doneFailed(summary.failed)) : QString()},
        {QStringLiteral("keptLine"), text(PhotoCleanupTexts::doneKept(summary.kept))},
        {QStringLiteral("goneLine"), text(PhotoCleanupTexts::doneGone(summary.gone, QDir::homePath().toStdString()))},
    };
}

QVariantMap PhotoCleanupModel::reviewMap() const {
    if (!m_state.review) return {};
    const ReviewSession& session = *m_state.review;
    // Indexed by the numeric value of lastOutcome, so the order must match that enum, and a new
    // enumerator needs its name added here.
    static constexpr const char* outcomes[] = {"plain", "keptNextInGroup", "keptLastInGroup"};
    return {
        {QStringLiteral("category"), textOf(std::string(scan::rawValue(session.category)))},
        {QStringLiteral("index"), static_cast<int>(session.index)},
        {QStringLiteral("count"), static_cast<int>(session.items.size())},
        {QStringLiteral("historyCount"), static_cast<int>(session.history.size())},
        {QStringLiteral("lastOutcome"), QString::fromLatin1(outcomes[static_cast<int>(session.lastOutcome)])},
        {QStringLiteral("items"), photoEntries(session.items)},
    };
}

// Each entry carries the full path, which removeFolder needs, and a short name for display.
QVariantList PhotoCleanupModel::folderEntries() const {
    QVariantList entries;
    for (const auto& folder : m_folders) {
        const QString path = textOf(folder);
        // The root folder "/" has no file name, so its path is shown in place of an empty label.
        const QString name = QFileInfo(path).fileName();
        entries.append(QVariantMap{{QStringLiteral("path"), path}, {QStringLiteral("name"), name.isEmpty() ? path : name}});
    }
    return entries;
}

// The one shape in which photos reach QML, shared by the lists, the groups, the months and the
// review. It reads m_best, so reportDidChange must have run for the current report.
QVariantMap PhotoCleanupModel::photoEntry(const PhotoItem& item) const {
    return {
        {QStringLiteral("id"), textOf(item.id())},
        {QStringLiteral("caption"), textOf(PhotoCleanupTexts::tileCaption(item, language()))},
        {QStringLiteral("accessibleName"),
         textOf(PhotoCleanupTexts::tileAccessibleName(item, m_best.contains(item.id()), language()))},
        {QStringLiteral("sizeText"), item.byteSize ? textOf(scan::SizeText::bytes(*item.byteSize)) : QString()},
        {QStringLiteral("isFavorite"), item.isFavorite},
        // A photo the removal road will refuse: not choosable, with the reason.
        {QStringLiteral("locked"), item.isLocked()},
        {QStringLiteral("lockedReason"), item.removalRefusal ? textOf(item.removalRefusal->text().in(language())) : QString()},
    };
}

QVariantList PhotoCleanupModel::photoEntries(const std::vector<PhotoItem>& items) const {
    QVariantList list;
    list.reserve(static_cast<qsizetype>(items.size()));
    for (const auto& item : items) list.append(photoEntry(item));
    return list;
}

// An unknown category gives an empty list here, where header would fall back to All.
QVariantList PhotoCleanupModel::photos(const QString& category) const {
    const auto named = categoryNamed(category);
    if (!m_state.report || !named) return {};
    return photoEntries(m_state.report->items(*named));
}

// The count includes the best photo, which comes first in the items.
QVariantList PhotoCleanupModel::groups() const {
    QVariantList list;
    if (!m_state.report) return list;
    for (const auto& group : m_state.report->similarGroups)
        list.append(QVariantMap{{QStringLiteral("id"), textOf(group.id())},
                                {QStringLiteral("count"), static_cast<int>(group.items.size())},
                                {QStringLiteral("items"), photoEntries(group.items)}});
    return list;
}

QVariantList PhotoCleanupModel::months() const {
    QVariantList list;
    if (!m_state.report) return list;
    for (const auto& month : m_state.report->months) {
        // A month without a start leaves this an invalid QVariant, which QML sees as undefined;
        // otherwise it holds milliseconds since 1970, the form a JavaScript Date takes.
        QVariant start;
        if (month.start)
            start = static_cast<qint64>(
                std::chrono::duration_cast<std::chrono::milliseconds>(month.start->time_since_epoch()).count());
        list.append(QVariantMap{{QStringLiteral("id"), textOf(month.id())},
                                {QStringLiteral("start"), start},
                                {QStringLiteral("items"), photoEntries(month.items)}});
    }
    return list;
}

bool PhotoCleanupModel::isSelected(const QString& id) const { return m_state.selection.contains(id.toStdString()); }

bool PhotoCleanupModel::isBest(const QString& id) const { return m_best.contains(id.toStdString()); }

// An id that is not in the report gives an empty map.
QVariantMap PhotoCleanupModel::photo(const QString& id) const {
    const PhotoItem* item = photoOf(id.toStdString());
    return item ? photoEntry(*item) : QVariantMap();
}

QVariantMap PhotoCleanupModel::details(const QString& id) const {
    const PhotoItem* item = photoOf(id.toStdString());
    if (!item) return {};
    return {{QStringLiteral("title"), textOf(PhotoCleanupTexts::detailsTitle(*item, language()))},
            {QStringLiteral("facts"), textOf(PhotoCleanupTexts::detailsFacts(*item, language()))}};
}

QString PhotoCleanupModel::imageUrl(const QString& id, int pixels) const {
    if (id.isEmpty()) return {};
    // image://sorvi-photo/<loader>/<pixels>/<id as one step of the address>
    return QStringLiteral("image://sorvi-photo/%1/%2/%3").arg(m_imagesNumber).arg(pixels).arg(kit::ImageIds::encoded(id));
}

// Gives an address only when the preview is already in the loader's cache at this size, so the
// page can show it without waiting; otherwise the text is empty.
QString PhotoCleanupModel::cachedImageUrl(const QString& id, int pixels) {
    return m_thumbnails->cachedPreview(id.toStdString(), pixels) ? imageUrl(id, pixels) : QString();
}

void PhotoCleanupModel::releasePreviews() { m_thumbnails->releasePreviews(); }

// Tells what there is to say about a cached preview. The map is empty when the preview is not
// cached at this size or needs no remark, so ask with the same pixels as for the image.
QVariantMap PhotoCleanupModel::previewNotice(const QString& id, int pixels) {
    const auto cached = m_thumbnails->cachedPreview(id.toStdString(), pixels);
    if (!cached) return {};
    const auto notice = PhotoCleanupTexts::previewNotice(cached->isReduced, cached->originalInICloud);
    if (!notice) return {};
    return {{QStringLiteral("text"), text(*notice)},
            {QStringLiteral("symbol"), cached->originalInICloud ? QStringLiteral("icloud") : QStringLiteral("photo")}};
}

// An unknown group id, or no report, leaves the selection alone and sends no signal.
void PhotoCleanupModel::keepBestOnly(const QString& groupId) {
    if (!m_state.report) return;
    const std::string id = groupId.toStdString();
    for (const SimilarGroup& group : m_state.report->similarGroups) {
        if (group.id() != id) continue;
        // The namespace is spelled out because this method hides the free function of the same
        // name.
        photocleanup::keepBestOnly(group, m_state.selection);
        // Must follow the marking: one file can stand in a group under two paths, and marking one
        // of them would also take the best photo's file.
        m_state.selection = m_state.keepingOnePerGroup(m_state.selection);
        selectionDidChange();
        Q_EMIT changed();
        return;
    }
}

// Takes the same steps as the end of runScan, with the report and the time given by the caller.
// The thumbnail loader keeps the source it had.
void PhotoCleanupModel::showReport(PhotoCleanupReport report, Instant now) {
    m_category = m_state.applyScan(std::move(report), now);
    reportDidChange();
    selectionDidChange();
    Q_EMIT changed();
}

}  // namespace sorvi::photocleanup
