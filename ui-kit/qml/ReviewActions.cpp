#include "ui-kit/qml/ReviewActions.h"

#include <QMimeDatabase>
#include <QStandardPaths>

#include "platform/desktop/DesktopFileManager.h"
#include "ui-kit/qml/ImageIds.h"
#include "ui-kit/rules/ImageLimits.h"

namespace sorvi::kit {

ReviewActions::ReviewActions(QObject* parent)
    : QObject(parent), m_fileManager(new platform::DesktopFileManager(this)) {}

ReviewActions::~ReviewActions() = default;

void ReviewActions::revealInFileManager(const QString& path) { m_fileManager->reveal(path); }

void ReviewActions::openTrash() {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    m_fileManager->openTrash(data + QStringLiteral("/Trash/files"));
}

QString ReviewActions::fileTypeSymbol(const QString& path, bool isFolder) const {
    if (isFolder) {
        return QStringLiteral("folder");
    }
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    const QString name = type.name();
    if (name.startsWith(QLatin1String("image/")) || name.startsWith(QLatin1String("video/"))) {
        return QStringLiteral("photo.on.rectangle");
    }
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
    if (!type.name().startsWith(QLatin1String("image/"))) {
        return {};
    }
    return QStringLiteral("image://sorvi-thumbnail/") + ImageIds::encoded(path);
}

bool ReviewActions::isVisualMedia(const QString& path) const { return ImageLimits::isVisualMedia(path.toStdString()); }

}  // namespace sorvi::kit
