#pragma once

#include <QFuture>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "plugin-kit/PluginContext.h"
#include "plugin-kit/PluginServices.h"
#include "plugin-kit/PluginTasks.h"
#include "plugin-kit/PluginSettings.h"
#include "plugins/photo-cleanup/PhotoCleanupState.h"
#include "plugins/photo-cleanup/PhotoThumbnailLoader.h"

namespace sorvi::platform {
class PhotoLibrary;
}

namespace sorvi::photocleanup {

class LibraryPhotoSource;

// The source setting as JSON ({"value": "folders"} once wrapped); any other text reads as nothing.
std::string toSettingJson(PhotoSourceKind kind);
bool fromSettingJson(std::string_view json, PhotoSourceKind& out);

// The state behind the Photo Cleanup page: which source a scan reads and the folders chosen
// (both kept in the plugin's settings), the scan and removal tasks, the missing byte sizes of
// the marked photos and the preview cache. The selection, review and removal rules are
// PhotoCleanupState's. Main thread only; task bodies work on copies and their results are
// applied on the main thread.
//
// The photo library of this platform is unavailable: the model then reads the source as
// folders whatever the setting says, and asks nothing of the system.
class PhotoCleanupModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString source READ sourceText WRITE setSourceText NOTIFY changed)
    Q_PROPERTY(bool libraryAvailable READ libraryAvailable CONSTANT)
    Q_PROPERTY(QStringList folders READ folderList NOTIFY changed)
    // {path, name}: the folders with the names the file manager shows.
    Q_PROPERTY(QVariantList folderEntries READ folderEntries NOTIFY changed)
    Q_PROPERTY(bool canScan READ canScan NOTIFY changed)
    Q_PROPERTY(bool hasReport READ hasReport NOTIFY changed)
    Q_PROPERTY(QString category READ categoryText WRITE setCategoryText NOTIFY changed)
    Q_PROPERTY(QString notice READ noticeText NOTIFY changed)
    Q_PROPERTY(int selectedCount READ selectedCountAll NOTIFY changed)
    Q_PROPERTY(qint64 selectedBytes READ selectedBytes NOTIFY changed)
    // The marked photos' ids (paths for files), sorted: for automation and tests.
    Q_PROPERTY(QStringList selectedIds READ selectedIds NOTIFY changed)

    // What the page reads. The texts follow `english`, which the page binds to the kit's
    // language. `reportRevision` changes with the report (scan, sizes, removal),
    // `selectionRevision` with the marks; bindings over the invokable readers name them.
    Q_PROPERTY(bool english READ english WRITE setEnglish NOTIFY changed)
    Q_PROPERTY(sorvi::pluginkit::PluginTaskStatus* status READ statusObject CONSTANT)
    Q_PROPERTY(int reportRevision READ reportRevision NOTIFY reportChanged)
    Q_PROPERTY(int selectionRevision READ selectionRevision NOTIFY selectionChanged)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)
    Q_PROPERTY(QString reportSource READ reportSourceText NOTIFY changed)
    Q_PROPERTY(int photoCount READ photoCount NOTIFY changed)
    Q_PROPERTY(bool hasFindings READ hasFindings NOTIFY changed)
    Q_PROPERTY(QString noFindingsText READ noFindingsText NOTIFY changed)
    Q_PROPERTY(QString emptySubtitle READ emptySubtitle NOTIFY changed)
    Q_PROPERTY(QString scanTitle READ scanTitle NOTIFY changed)
    // {category, symbol, title, description, defaultLine, selectedByDefault} of the three kinds.
    Q_PROPERTY(QVariantList introCards READ introCards NOTIFY changed)
    // {category, symbol, title, count, unit, bytesText, selectedText, isCurrent} of the four.
    Q_PROPERTY(QVariantList summaryTiles READ summaryTiles NOTIFY changed)
    // {count, countLine, bytesLine, buttonTitle}
    Q_PROPERTY(QVariantMap actionBar READ actionBar NOTIFY changed)
    // {title, aboutLine, library, rows: [{symbol, title, count}], explanation, confirmTitle}
    Q_PROPERTY(QVariantMap removalSheet READ removalSheet NOTIFY changed)
    Q_PROPERTY(bool hasLastCleanup READ hasLastCleanup NOTIFY changed)
    // {title, where, failedLine, keptLine}; empty without a finished removal.
    Q_PROPERTY(QVariantMap lastCleanup READ lastCleanup NOTIFY changed)
    Q_PROPERTY(bool hasReview READ hasReview NOTIFY changed)
    // {category, index, count, historyCount, lastOutcome, items}; empty without a review.
    Q_PROPERTY(QVariantMap review READ reviewMap NOTIFY changed)

public:
    // The folder source's listing limit.
    static constexpr std::int64_t folderLimit = 100'000;
    static const pluginkit::PluginSettingKey<PhotoSourceKind> sourceKey;
    // The chosen folders, as the files service remembered them (earlier releases stored plain
    // paths: those read as the same folder while a folder is there, and are remembered then).
    static const pluginkit::PluginSettingKey<std::vector<pluginkit::RememberedLocation>> foldersKey;

    // The request that moves the plan's files to the Trash, each with what its scan saw of it.
    [[nodiscard]] static pluginkit::TrashRequest trashRequest(const RemovalPlan& plan);

    // `library` null: the platform has none. `defaultFolders`: the folders shown when none is
    // stored (not written to the setting). The stored folders are read in the background (see
    // foldersRead); a chosen folder where no folder is now is not listed, and the
    // page's notice names it.
    PhotoCleanupModel(std::shared_ptr<pluginkit::PluginContext> context,
                      std::shared_ptr<const platform::PhotoLibrary> library, std::vector<std::string> defaultFolders,
                      QObject* parent = nullptr);
    ~PhotoCleanupModel() override;

    [[nodiscard]] const PhotoCleanupState& state() const noexcept { return m_state; }
    [[nodiscard]] PhotoSourceKind source() const noexcept;
    void setSource(PhotoSourceKind source);
    [[nodiscard]] const std::vector<std::string>& folders() const noexcept { return m_folders; }
    // Finishes once the stored folders were read and listed.
    [[nodiscard]] QFuture<void> foldersRead() const { return m_foldersRead; }
    [[nodiscard]] PhotoCategory category() const noexcept { return m_category; }
    [[nodiscard]] PhotoThumbnailLoader& thumbnails() noexcept { return *m_thumbnails; }
    // The number under which the page's image provider finds this model's loader.
    [[nodiscard]] int imagesNumber() const noexcept { return m_imagesNumber; }
    [[nodiscard]] std::shared_ptr<const PhotoSource> makeSource() const;

    [[nodiscard]] bool libraryAvailable() const noexcept { return m_libraryAvailable; }
    [[nodiscard]] bool canScan() const;
    [[nodiscard]] bool hasReport() const noexcept { return m_state.report.has_value(); }

    // Asks for a folder through the files service and appends it when new; one the service
    // cannot remember is not added, and the notice says so.
    QFuture<void> addFolder();
    void removeFolder(const std::string& folder);

    // The futures finish after the model took the task's result.
    QFuture<void> runScan();
    QFuture<void> runRemoval();
    QFuture<void> loadSelectedSizes();

    void toggle(const std::string& id);
    void selectAll(PhotoCategory category);
    void deselectAll(PhotoCategory category);
    void startReview(PhotoCategory category);
    void endReview();
    void decideReview(bool remove);
    void undoReview();
    void clearNotice();

    Q_INVOKABLE void scan();
    Q_INVOKABLE void removeSelected();
    Q_INVOKABLE void chooseFolder();
    Q_INVOKABLE void removeFolder(const QString& folder);
    Q_INVOKABLE void toggle(const QString& id);
    Q_INVOKABLE void selectAll(const QString& category);
    Q_INVOKABLE void deselectAll(const QString& category);
    Q_INVOKABLE void startReview(const QString& category);
    Q_INVOKABLE void stopReview() { endReview(); }
    Q_INVOKABLE void decide(bool remove) { decideReview(remove); }
    Q_INVOKABLE void undo() { undoReview(); }
    Q_INVOKABLE void dismissNotice() { clearNotice(); }
    // Asks the byte sizes of the marked photos that have none (the page calls it whenever the
    // marks change).
    // The runs' futures are dropped here and below: each run tells its outcome, failures with
    // their cause, on the page itself; the futures are for tests to wait on.
    Q_INVOKABLE void measureSelection() { (void)loadSelectedSizes(); }
    Q_INVOKABLE void cancelTask();
    Q_INVOKABLE void openPlugin(const QString& pluginId);
    // Keep Best Only on the group whose best photo has this id: the best photo leaves the
    // selection and every other photo of the group joins it, written straight in.
    Q_INVOKABLE void keepBestOnly(const QString& groupId);
    // The reviews started so far: a decision waiting for its card names its review by it.
    [[nodiscard]] std::uint64_t reviewNumber() const noexcept { return m_reviewNumber; }
    // Shows a report made elsewhere (snapshots, benchmarks, tests) as a finished scan at `now`.
    void showReport(PhotoCleanupReport report, Instant now);

    // Readers for the page (see reportRevision and selectionRevision).
    // The photos of a category, each {id, caption, accessibleName, sizeText, isFavorite}.
    Q_INVOKABLE [[nodiscard]] QVariantList photos(const QString& category) const;
    // The similar groups: {id, count, items} best first.
    Q_INVOKABLE [[nodiscard]] QVariantList groups() const;
    // The months of all photos, newest first: {id, start (ms since 1970, or null), items}.
    Q_INVOKABLE [[nodiscard]] QVariantList months() const;
    // {title, detail, hasItems, showSelectAll, canSelectNone}
    Q_INVOKABLE [[nodiscard]] QVariantMap header(const QString& category) const;
    Q_INVOKABLE [[nodiscard]] bool isSelected(const QString& id) const;
    // True for the first photo of a similar group.
    Q_INVOKABLE [[nodiscard]] bool isBest(const QString& id) const;
    // One photo as `photos` gives it; empty for an unknown id.
    Q_INVOKABLE [[nodiscard]] QVariantMap photo(const QString& id) const;
    // {title, facts} of a photo.
    Q_INVOKABLE [[nodiscard]] QVariantMap details(const QString& id) const;
    // The image address of a photo at a pixel size (served by the page's image provider).
    Q_INVOKABLE [[nodiscard]] QString imageUrl(const QString& id, int pixels) const;
    // The same address only while that preview is cached; "" otherwise (a large view's stand-in).
    Q_INVOKABLE [[nodiscard]] QString cachedImageUrl(const QString& id, int pixels);
    // Drops every cached preview (the page left the screen; a later visit reads them again), so
    // the previews held are those of the page on screen, not of every photo once looked at.
    Q_INVOKABLE void releasePreviews();
    // The notice of a large preview already loaded, {text, symbol}: reduced or in the cloud;
    // empty for none.
    Q_INVOKABLE [[nodiscard]] QVariantMap previewNotice(const QString& id, int pixels);

    [[nodiscard]] QString sourceText() const;
    void setSourceText(const QString& text);
    [[nodiscard]] QStringList folderList() const;
    [[nodiscard]] QString categoryText() const;
    void setCategoryText(const QString& text);
    [[nodiscard]] QString noticeText() const;
    [[nodiscard]] int selectedCountAll() const;
    [[nodiscard]] qint64 selectedBytes() const;
    [[nodiscard]] QStringList selectedIds() const;

    [[nodiscard]] bool english() const noexcept { return m_english; }
    void setEnglish(bool english);
    [[nodiscard]] pluginkit::PluginTaskStatus* statusObject() const;
    [[nodiscard]] int reportRevision() const noexcept { return m_reportRevision; }
    [[nodiscard]] int selectionRevision() const noexcept { return m_selectionRevision; }
    [[nodiscard]] QVariantMap texts() const;
    [[nodiscard]] QString reportSourceText() const;
    [[nodiscard]] int photoCount() const;
    [[nodiscard]] bool hasFindings() const;
    [[nodiscard]] QString noFindingsText() const;
    [[nodiscard]] QString emptySubtitle() const;
    [[nodiscard]] QString scanTitle() const;
    [[nodiscard]] QVariantList introCards() const;
    [[nodiscard]] QVariantList summaryTiles() const;
    [[nodiscard]] QVariantMap actionBar() const;
    [[nodiscard]] QVariantMap removalSheet() const;
    [[nodiscard]] bool hasLastCleanup() const noexcept { return m_state.lastCleanup.has_value(); }
    [[nodiscard]] QVariantMap lastCleanup() const;
    [[nodiscard]] bool hasReview() const noexcept { return m_state.review.has_value(); }
    [[nodiscard]] QVariantMap reviewMap() const;
    [[nodiscard]] QVariantList folderEntries() const;

Q_SIGNALS:
    void changed();
    void reportChanged();
    void selectionChanged();

private:
    struct StoredFolders {
        std::vector<pluginkit::RememberedLocation> listed;  // resolved, each once, in the stored order
        std::vector<std::string> gone;                      // the chosen folders no longer there
        std::vector<pluginkit::RememberedLocation> stored;  // the stored list, plain paths remembered
        bool upgraded = false;                              // a plain path was remembered
        std::map<std::string, pluginkit::RememberedLocation> defaults;  // the defaults that exist
    };
    [[nodiscard]] static StoredFolders readStoredFolders(pluginkit::PluginFiles& files,
                                                         std::vector<pluginkit::RememberedLocation> stored,
                                                         const std::vector<std::string>& defaults);
    void applyStoredFolders(StoredFolders read);
    // Lists a folder the person chose, as the files service remembered it; one it could not
    // remember is not listed, and the notice says so.
    void takeChosenFolder(const std::string& path, std::optional<pluginkit::RememberedLocation> location);
    // Stores `folders` and takes them as the page's; false, with the page's folders as they
    // were, when the store refused them (the host tells why).
    [[nodiscard]] bool saveFolders(std::vector<std::string> folders);
    // Stores `folders` as the page's (saveFolders) and drops the report of the folders before.
    void changeFolders(std::vector<std::string> folders);
    void pointThumbnailsAt(std::shared_ptr<const PhotoSource> source);
    [[nodiscard]] const PhotoItem* photoOf(const std::string& id) const;
    [[nodiscard]] scan::AppResolvedLanguage language() const noexcept;
    [[nodiscard]] QString text(const scan::LocalizedText& text) const;
    [[nodiscard]] QVariantMap photoEntry(const PhotoItem& item) const;
    [[nodiscard]] QVariantList photoEntries(const std::vector<PhotoItem>& items) const;
    // The report changed: the page's lists and the preview provider's photos follow.
    void reportDidChange();
    void selectionDidChange();

    std::shared_ptr<pluginkit::PluginContext> m_context;
    std::shared_ptr<const platform::PhotoLibrary> m_libraryAccess;
    std::shared_ptr<const LibraryPhotoSource> m_library;
    bool m_libraryAvailable = false;
    PhotoSourceKind m_source = PhotoSourceKind::Folders;
    std::vector<std::string> m_folders;
    // The folders' remembered locations, by path (a default that is not there has none).
    std::map<std::string, pluginkit::RememberedLocation> m_locations;
    QFuture<void> m_foldersRead;
    PhotoCategory m_category = PhotoCategory::Similar;
    PhotoCleanupState m_state;
    std::shared_ptr<PhotoThumbnailLoader> m_thumbnails = std::make_shared<PhotoThumbnailLoader>();
    int m_imagesNumber = 0;
    bool m_english = true;
    int m_reportRevision = 0;
    int m_selectionRevision = 0;
    std::uint64_t m_reviewNumber = 0;
    // Photo id to its index in the report's `all`, and the ids of the groups' first photos.
    std::unordered_map<std::string, std::size_t> m_index;
    std::unordered_set<std::string> m_best;
};

}  // namespace sorvi::photocleanup
