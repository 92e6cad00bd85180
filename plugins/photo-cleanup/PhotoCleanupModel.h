#pragma once

#include <QFuture>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "plugin-kit/PluginContext.h"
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
    Q_PROPERTY(bool canScan READ canScan NOTIFY changed)
    Q_PROPERTY(bool hasReport READ hasReport NOTIFY changed)
    Q_PROPERTY(QString category READ categoryText WRITE setCategoryText NOTIFY changed)
    Q_PROPERTY(QString notice READ noticeText NOTIFY changed)
    Q_PROPERTY(int selectedCount READ selectedCountAll NOTIFY changed)
    Q_PROPERTY(qint64 selectedBytes READ selectedBytes NOTIFY changed)

public:
    // The folder source's listing limit.
    static constexpr std::int64_t folderLimit = 100'000;
    static const pluginkit::PluginSettingKey<PhotoSourceKind> sourceKey;
    // The chosen folders, as paths.
    static const pluginkit::PluginSettingKey<std::vector<std::string>> foldersKey;

    // `library` null: the platform has none. `defaultFolders`: the folders shown when none is
    // stored (not written to the setting).
    PhotoCleanupModel(std::shared_ptr<pluginkit::PluginContext> context,
                      std::shared_ptr<const platform::PhotoLibrary> library, std::vector<std::string> defaultFolders,
                      QObject* parent = nullptr);
    ~PhotoCleanupModel() override;

    [[nodiscard]] const PhotoCleanupState& state() const noexcept { return m_state; }
    [[nodiscard]] PhotoSourceKind source() const noexcept;
    void setSource(PhotoSourceKind source);
    [[nodiscard]] const std::vector<std::string>& folders() const noexcept { return m_folders; }
    [[nodiscard]] PhotoCategory category() const noexcept { return m_category; }
    [[nodiscard]] PhotoThumbnailLoader& thumbnails() noexcept { return m_thumbnails; }
    [[nodiscard]] std::shared_ptr<const PhotoSource> makeSource() const;

    [[nodiscard]] bool libraryAvailable() const noexcept { return m_libraryAvailable; }
    [[nodiscard]] bool canScan() const;
    [[nodiscard]] bool hasReport() const noexcept { return m_state.report.has_value(); }

    // Asks for a folder through the files service and appends it when new.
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

    [[nodiscard]] QString sourceText() const;
    void setSourceText(const QString& text);
    [[nodiscard]] QStringList folderList() const;
    [[nodiscard]] QString categoryText() const;
    void setCategoryText(const QString& text);
    [[nodiscard]] QString noticeText() const;
    [[nodiscard]] int selectedCountAll() const;
    [[nodiscard]] qint64 selectedBytes() const;

Q_SIGNALS:
    void changed();

private:
    void saveFolders();
    void pointThumbnailsAt(std::shared_ptr<const PhotoSource> source);
    [[nodiscard]] const PhotoItem* photoOf(const std::string& id) const;

    std::shared_ptr<pluginkit::PluginContext> m_context;
    std::shared_ptr<const platform::PhotoLibrary> m_libraryAccess;
    std::shared_ptr<const LibraryPhotoSource> m_library;
    bool m_libraryAvailable = false;
    PhotoSourceKind m_source = PhotoSourceKind::Folders;
    std::vector<std::string> m_folders;
    PhotoCategory m_category = PhotoCategory::Similar;
    PhotoCleanupState m_state;
    PhotoThumbnailLoader m_thumbnails;
};

}  // namespace sorvi::photocleanup
