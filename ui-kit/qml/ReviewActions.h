#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <string>

#include "platform/Paths.h"

namespace sorvi::platform {
class DesktopFileManager;
}

namespace sorvi::kit {

// The item actions of review lists: show an item in the file manager, open the Trash, and the
// symbol that stands for a file's type where no thumbnail is drawn. Requests run asynchronously
// and never block; failures fall back silently. One per QML engine; main thread only. The Trash
// opened is the home Trash the application's removals use: the one of the user's data folder
// ($XDG_DATA_HOME, else ~/.local/share), read from the process's environment.
class ReviewActions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit ReviewActions(QObject* parent = nullptr);
    // With the file manager and environment given (tests); a file manager without a parent
    // becomes this object's child.
    ReviewActions(platform::DesktopFileManager* fileManager, platform::Environment environment, QObject* parent = nullptr);
    ~ReviewActions() override;

    // The home Trash's files folder of `environment`, as the application's removals find it;
    // empty without a usable home folder.
    [[nodiscard]] static std::string homeTrashFilesFolder(const platform::Environment& environment);

    Q_INVOKABLE void revealInFileManager(const QString& path);
    // Opens a file or folder in the desktop's default handler without reading it: the one way
    // pages open a user's item (Qt.openUrlExternally looks on the disk beside a file URL on the
    // window's thread, which waits for ever on a share that stopped answering).
    Q_INVOKABLE void openInDefaultApp(const QString& path);
    Q_INVOKABLE void openTrash();
    // "folder", "photo.on.rectangle", "doc.text" or "doc", decided from the name alone.
    Q_INVOKABLE [[nodiscard]] QString fileTypeSymbol(const QString& path, bool isFolder) const;
    // The image URL of a row's thumbnail (the thumbnail provider's), or "" when the type has none.
    Q_INVOKABLE [[nodiscard]] QString thumbnailSource(const QString& path, bool isFolder) const;
    // Whether the thumbnail of `path` fills its square (pictures and videos) or fits inside it.
    Q_INVOKABLE [[nodiscard]] bool isVisualMedia(const QString& path) const;

private:
    platform::DesktopFileManager* m_fileManager;
    platform::Environment m_environment;
};

}  // namespace sorvi::kit
