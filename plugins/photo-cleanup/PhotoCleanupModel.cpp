#include "plugins/photo-cleanup/PhotoCleanupModel.h"

#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <chrono>

#include "core/scan-model/RawValue.h"
#include "platform/PhotoLibrary.h"
#include "plugin-kit/PluginTasks.h"
#include "plugins/photo-cleanup/FolderPhotoSource.h"
#include "plugins/photo-cleanup/LibraryPhotoSource.h"
#include "plugins/photo-cleanup/PhotoCleanupTexts.h"
#include "plugins/photo-cleanup/PhotoScanPipeline.h"

namespace sorvi::photocleanup {

using pluginkit::PluginResult;
using pluginkit::TaskOutcome;
using pluginkit::TaskSpec;

std::string toSettingJson(PhotoSourceKind kind) { return "\"" + std::string(scan::rawValue(kind)) + "\""; }

bool fromSettingJson(std::string_view json, PhotoSourceKind& out) {
    if (json.size() < 2 || json.front() != '"' || json.back() != '"') return false;
    const auto kind = scan::fromRawValue<PhotoSourceKind>(json.substr(1, json.size() - 2));
    if (!kind) return false;
    out = *kind;
    return true;
}

const pluginkit::PluginSettingKey<PhotoSourceKind> PhotoCleanupModel::sourceKey{"source", PhotoSourceKind::Library, {}};
const pluginkit::PluginSettingKey<std::vector<std::string>> PhotoCleanupModel::foldersKey{"folders", {}, {}};

namespace {

bool accessGranted(platform::PhotoLibrary::Authorization authorization) {
    using Authorization = platform::PhotoLibrary::Authorization;
    return authorization == Authorization::Authorized || authorization == Authorization::Limited;
}

QString textOf(const std::string& text) { return QString::fromStdString(text); }

std::optional<PhotoCategory> categoryNamed(const QString& text) {
    return scan::fromRawValue<PhotoCategory>(text.toStdString());
}

// What a library removal did: all of them, or those whose assets are gone.
PluginResult<RemovalResult> removeFromLibrary(pluginkit::PluginPhotoLibrary& service,
                                              const std::shared_ptr<const platform::PhotoLibrary>& library,
                                              const RemovalPlan& plan) {
    const auto ids = plan.assetIdentifiers();
    auto moved = pluginkit::awaitResult(service.moveToRecentlyDeleted(ids, plan.estimate));
    if (!moved.ok()) {
        const auto reason = pluginkit::PhotoLibraryDeletionError::from(moved.error());
        if (reason && reason->kind == pluginkit::PhotoLibraryDeletionError::Case::Declined)
            return RemovalResult::declinedInPhotos();
        return moved.error();
    }
    PhotoIdSet missing;
    if (moved.value().deletedCount != static_cast<std::int64_t>(ids.size()) && library) {
        const auto remaining = library->fetchAssets(ids);
        const PhotoIdSet still(remaining.begin(), remaining.end());
        for (const auto& id : ids)
            if (!still.contains(id)) missing.insert(id);
    }
    return RemovalResult::ofLibrary(ids, moved.value().deletedCount, missing);
}

PluginResult<RemovalResult> moveFilesToTrash(pluginkit::PluginTrash& trash, const RemovalPlan& plan) {
    pluginkit::TrashRequest request;
    request.paths = plan.filePaths();
    request.estimatedBytes = plan.estimatedBytes();
    request.scope = cleanup::CleanupPlanScope::Analysis;
    request.rationale = scan::DeletionRationale::UserSelected;
    // Each file as it was listed: one replaced since the scan is skipped.
    request.knownItems = plan.knownItems();
    auto receipt = pluginkit::awaitResult(trash.moveToTrash(request));
    if (!receipt.ok()) return receipt.error();
    return RemovalResult::ofReceipt(receipt.value());
}

}  // namespace

PhotoCleanupModel::PhotoCleanupModel(std::shared_ptr<pluginkit::PluginContext> context,
                                     std::shared_ptr<const platform::PhotoLibrary> library,
                                     std::vector<std::string> defaultFolders, QObject* parent)
    : QObject(parent),
      m_context(std::move(context)),
      m_libraryAccess(std::move(library)),
      m_library(std::make_shared<LibraryPhotoSource>(
          m_libraryAccess ? m_libraryAccess : std::make_shared<const platform::UnavailablePhotoLibrary>())),
      m_libraryAvailable(m_libraryAccess != nullptr) {
    m_source = m_context->settings().get(sourceKey);
    for (const auto& path : m_context->settings().get(foldersKey)) {
        const auto resolved = m_context->files().resolve(pluginkit::RememberedLocation{{path.begin(), path.end()}, path});
        if (resolved && std::find(m_folders.begin(), m_folders.end(), *resolved) == m_folders.end())
            m_folders.push_back(*resolved);
    }
    if (m_folders.empty()) m_folders = std::move(defaultFolders);
    pointThumbnailsAt(makeSource());
}

PhotoCleanupModel::~PhotoCleanupModel() = default;

PhotoSourceKind PhotoCleanupModel::source() const noexcept {
    return m_libraryAvailable ? m_source : PhotoSourceKind::Folders;
}

void PhotoCleanupModel::setSource(PhotoSourceKind source) {
    if (source == m_source) return;
    m_source = source;
    m_context->settings().set(sourceKey, source);
    m_state.clearForSourceChange();
    Q_EMIT changed();
}

std::shared_ptr<const PhotoSource> PhotoCleanupModel::makeSource() const {
    if (source() == PhotoSourceKind::Library) return m_library;
    return std::make_shared<FolderPhotoSource>(m_folders, folderLimit);
}

bool PhotoCleanupModel::canScan() const {
    if (source() == PhotoSourceKind::Folders) return !m_folders.empty();
    using Authorization = platform::PhotoLibrary::Authorization;
    const auto authorization = m_libraryAccess->authorization();
    return authorization != Authorization::Denied && authorization != Authorization::Restricted;
}

void PhotoCleanupModel::pointThumbnailsAt(std::shared_ptr<const PhotoSource> source) {
    m_thumbnails.setSource(std::move(source));
}

QFuture<void> PhotoCleanupModel::addFolder() {
    const std::optional<std::string> start =
        m_folders.empty() ? std::nullopt : std::optional<std::string>(m_folders.front());
    QPointer<PhotoCleanupModel> self(this);
    return m_context->files()
        .chooseFolder(PhotoCleanupTexts::chooseFolderMessage(), start)
        .then(this, [self](std::optional<std::string> chosen) {
            if (!self || !chosen) return;
            if (std::find(self->m_folders.begin(), self->m_folders.end(), *chosen) != self->m_folders.end()) return;
            self->m_folders.push_back(*chosen);
            self->saveFolders();
            self->m_state.report.reset();
            Q_EMIT self->changed();
        });
}

void PhotoCleanupModel::removeFolder(const std::string& folder) {
    std::erase(m_folders, folder);
    saveFolders();
    m_state.report.reset();
    Q_EMIT changed();
}

void PhotoCleanupModel::saveFolders() {
    std::vector<std::string> stored;
    for (const auto& folder : m_folders)
        if (const auto location = m_context->files().remember(folder)) stored.push_back(location->lastKnownPath);
    m_context->settings().set(foldersKey, std::move(stored));
}

QFuture<void> PhotoCleanupModel::runScan() {
    if (source() == PhotoSourceKind::Library && !accessGranted(m_libraryAccess->authorization())) {
        m_state.notice = PhotoCleanupTexts::libraryAccessNeeded();
        Q_EMIT changed();
        return QtFuture::makeReadyFuture();
    }
    if (!canScan()) return QtFuture::makeReadyFuture();
    auto scanned = makeSource();
    pointThumbnailsAt(scanned);
    TaskSpec spec{PhotoCleanupTexts::scanTaskTitle(), PhotoCleanupTexts::scanTaskDetail(), true};
    auto task = m_context->tasks().run<PhotoCleanupReport>(
        std::move(spec), [scanned](pluginkit::TaskHandle<pluginkit::PluginTasks::NoItem>& handle) {
            return PhotoScanPipeline::scanPhotos(*scanned, handle.control());
        });
    return task.then(this, [this](TaskOutcome<PhotoCleanupReport> outcome) {
        if (outcome.kind != TaskOutcome<PhotoCleanupReport>::Case::Finished || !outcome.value) return;
        m_category = m_state.applyScan(std::move(*outcome.value), std::chrono::system_clock::now());
        Q_EMIT changed();
    });
}

QFuture<void> PhotoCleanupModel::runRemoval() {
    auto plan = m_state.removalPlan();
    if (!plan) return QtFuture::makeReadyFuture();
    TaskSpec spec{PhotoCleanupTexts::removalTaskTitle(plan->kind), PhotoCleanupTexts::removalTaskDetail(plan->kind),
                  false};
    auto context = m_context;
    auto library = m_libraryAccess;
    auto task = m_context->tasks().run<RemovalResult>(
        std::move(spec),
        [context, library, plan = *plan](pluginkit::TaskHandle<pluginkit::PluginTasks::NoItem>&) {
            if (plan.kind == PhotoSourceKind::Library) return removeFromLibrary(context->photoLibrary(), library, plan);
            return moveFilesToTrash(context->trash(), plan);
        });
    return task.then(this, [this, plan = *plan](TaskOutcome<RemovalResult> outcome) {
        using Case = TaskOutcome<RemovalResult>::Case;
        if (outcome.kind == Case::Finished && outcome.value) {
            m_state.applyRemoval(plan, *outcome.value);
        } else if (outcome.kind == Case::Failed && outcome.failure) {
            m_state.applyRemovalFailure(outcome.failure->kind == pluginkit::TaskFailure::Kind::busy(),
                                        outcome.failure->message);
        }
        Q_EMIT changed();
    });
}

QFuture<void> PhotoCleanupModel::loadSelectedSizes() {
    const auto source = m_thumbnails.source();
    if (!source) return QtFuture::makeReadyFuture();
    auto pending = m_state.takePendingSizeRequests();
    if (pending.empty()) return QtFuture::makeReadyFuture();
    QPointer<PhotoCleanupModel> self(this);
    return QtConcurrent::run([source, pending = std::move(pending)] { return source->byteSizes(pending); })
        .then(this, [self](PhotoByteSizes sizes) {
            if (!self) return;
            self->m_state.applySizes(sizes);
            Q_EMIT self->changed();
        });
}

const PhotoItem* PhotoCleanupModel::photoOf(const std::string& id) const {
    if (!m_state.report) return nullptr;
    const auto& all = m_state.report->all;
    const auto found = std::find_if(all.begin(), all.end(), [&](const PhotoItem& p) { return p.id() == id; });
    return found == all.end() ? nullptr : &*found;
}

void PhotoCleanupModel::toggle(const std::string& id) {
    if (const PhotoItem* photo = photoOf(id)) {
        const PhotoItem copy = *photo;
        m_state.toggle(copy);
        Q_EMIT changed();
    }
}

void PhotoCleanupModel::selectAll(PhotoCategory category) {
    m_state.selectAll(category);
    Q_EMIT changed();
}

void PhotoCleanupModel::deselectAll(PhotoCategory category) {
    m_state.deselectAll(category);
    Q_EMIT changed();
}

void PhotoCleanupModel::startReview(PhotoCategory category) {
    if (!m_state.report || m_state.report->items(category).empty()) return;
    m_state.review = ReviewSession::starting(category, *m_state.report);
    Q_EMIT changed();
}

void PhotoCleanupModel::endReview() {
    m_state.review.reset();
    Q_EMIT changed();
}

void PhotoCleanupModel::decideReview(bool remove) {
    m_state.decideReview(remove);
    Q_EMIT changed();
}

void PhotoCleanupModel::undoReview() {
    m_state.undoReview();
    Q_EMIT changed();
}

void PhotoCleanupModel::clearNotice() {
    m_state.notice.reset();
    Q_EMIT changed();
}

void PhotoCleanupModel::scan() { (void)runScan(); }
void PhotoCleanupModel::removeSelected() { (void)runRemoval(); }
void PhotoCleanupModel::chooseFolder() { (void)addFolder(); }
void PhotoCleanupModel::removeFolder(const QString& folder) { removeFolder(folder.toStdString()); }
void PhotoCleanupModel::toggle(const QString& id) { toggle(id.toStdString()); }

void PhotoCleanupModel::selectAll(const QString& category) {
    if (const auto named = categoryNamed(category)) selectAll(*named);
}

void PhotoCleanupModel::deselectAll(const QString& category) {
    if (const auto named = categoryNamed(category)) deselectAll(*named);
}

QString PhotoCleanupModel::sourceText() const { return textOf(std::string(scan::rawValue(source()))); }

void PhotoCleanupModel::setSourceText(const QString& text) {
    if (const auto kind = scan::fromRawValue<PhotoSourceKind>(text.toStdString())) setSource(*kind);
}

QStringList PhotoCleanupModel::folderList() const {
    QStringList list;
    for (const auto& folder : m_folders) list.append(textOf(folder));
    return list;
}

QString PhotoCleanupModel::categoryText() const { return textOf(std::string(scan::rawValue(m_category))); }

void PhotoCleanupModel::setCategoryText(const QString& text) {
    const auto named = categoryNamed(text);
    if (!named || *named == m_category) return;
    m_category = *named;
    Q_EMIT changed();
}

QString PhotoCleanupModel::noticeText() const {
    if (!m_state.notice) return {};
    return textOf(m_state.notice->in(scan::AppLocalization::currentLanguage()));
}

int PhotoCleanupModel::selectedCountAll() const {
    return static_cast<int>(m_state.selectedCount(PhotoCategory::All));
}

qint64 PhotoCleanupModel::selectedBytes() const { return m_state.selectedBytes(); }

}  // namespace sorvi::photocleanup
