/*
 * Passes requests to show or open items on to the desktop file manager, and picks row symbols and
 * thumbnail addresses from a file's MIME type. The Trash folder is worked out from the environment
 * stored at construction, on each request to open it.
 */
#include "ui-kit/qml/ReviewActions.h"

#include <QMimeDatabase>

#include "platform/desktop/DesktopFileManager.h"
#include "ui-kit/qml/ImageIds.h"
#include "ui-kit/rules/ImageLimits.h"

namespace sorvi::kit {

ReviewActions::ReviewActions(QObject* parent)
    : ReviewActions(new platform::DesktopFileManager(), platform::processEnvironment(), parent) {}

ReviewActions::ReviewActions(platform::DesktopFileManager* fileManager, platform::Environment environment, QObject* parent)
    : QObject(parent), m_fileManager(fileManager), m_environment(std::move(environment)) {
    // A file manager that already has a parent stays with that owner, which must keep it alive as
    // long as this object, because the member is a plain pointer. It must not be null, since it is
    // dereferenced here.
    if (m_fileManager->parent() == nullptr) m_fileManager->setParent(this);
}

ReviewActions::~ReviewActions() = default;

std::string ReviewActions::homeTrashFilesFolder(const platform::Environment& environment) {
    const auto folders = platform::UserFolders::fromEnvironment(environment);
    if (!folders) return {};
    // The home Trash as the removal road lays it out: "Trash" in the user's data folder.
    std::string dataHome = folders->dataHome;
    while (dataHome.size() > 1 && dataHome.back() == '/') dataHome.pop_back();
    // Trailing slashes are gone by now, so a data folder of "/data/u//" gives
    // "/data/u/Trash/files". The size test in the loop keeps a lone "/" from being emptied.
    return dataHome + "/Trash/files";
}

void ReviewActions::revealInFileManager(const QString& path) { m_fileManager->reveal(path); }

void ReviewActions::openInDefaultApp(const QString& path) { m_fileManager->open(path); }

void ReviewActions::openTrash() {
    m_fileManager->openTrash(QString::fromStdString(homeTrashFilesFolder(m_environment)));
}

QString ReviewActions::fileTypeSymbol(const QString& path, bool isFolder) const {
    if (isFolder) {
        return QStringLiteral("folder");
    }
    // Matching by extension keeps the lookup from opening the file, so a slow or unreachable disk
    // cannot hold up the list.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    const QString name = type.name();
    if (name.startsWith(QLatin1String("image/")) || name.startsWith(QLatin1String("video/"))) {
        return QStringLiteral("photo.on.rectangle");
    }
    // Comes after the image test because some pictures also descend from plain text: an SVG is
    // XML, which inherits text/plain, and would otherwise get the document symbol.
    if (type.inherits(QStringLiteral("text/plain"))) {
        return QStringLiteral("doc.text");
    }
    return QStringLiteral("doc");
}

QString ReviewActions::thumbnailSource(const QString& path, bool isFolder) const {
    if (isFolder || path.isEmpty()) {
        return {};
    }
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    // Narrower than the test in fileTypeSymbol(): a video gets the photo symbol there but no
    // thumbnail address here.
    if (!type.name().startsWith(QLatin1String("image/"))) {
        return {};
    }
    return QStringLiteral("image://sorvi-thumbnail/") + ImageIds::encoded(path);
}

bool ReviewActions::isVisualMedia(const QString& path) const { return ImageLimits::isVisualMedia(path.toStdString()); }

}  // namespace sorvi::kit
