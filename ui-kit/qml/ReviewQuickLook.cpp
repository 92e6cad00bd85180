#include "ui-kit/qml/ReviewQuickLook.h"

#include "plugin-kit/Background.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QPointer>
#include <QStringDecoder>

namespace sorvi::kit {

ReviewQuickLook::ReviewQuickLook(QObject* parent) : QObject(parent) {}

ReviewQuickLook::~ReviewQuickLook() = default;

void ReviewQuickLook::setShown(bool shown) {
    if (shown != m_shown) {
        m_shown = shown;
        emit shownChanged();
    }
}

bool ReviewQuickLook::canPreview(const QString& path, bool isProtected) const { return !isProtected && !path.isEmpty(); }

void ReviewQuickLook::forgetCurrent() {
    if (!m_path.isEmpty()) {
        m_path.clear();
        emit currentChanged();
    }
}

void ReviewQuickLook::preview(const QString& path, bool isProtected) {
    ++m_generation;
    if (!canPreview(path, isProtected)) {
        forgetCurrent();
        return;
    }
    const quint64 generation = m_generation;
    pluginkit::runInBackground(
        this, [path] { return read(path); },
        [this, generation, path](Content content) {
            if (generation != m_generation) {
                return;
            }
            if (content.kind.isEmpty()) {
                forgetCurrent();
                return;
            }
            m_path = path;
            emit currentChanged();
            setShown(true);
            apply(path, content);
        });
}

ReviewQuickLook::Content ReviewQuickLook::read(const QString& path) {
    Content content;
    const QFileInfo info(path);
    if (!info.exists()) {
        return content;
    }
    if (info.isDir() && !info.isSymLink()) {
        content.kind = QStringLiteral("folder");
        QDir dir(path);
        const QStringList names =
            dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name | QDir::DirsFirst);
        content.truncated = names.size() > folderEntryLimit;
        content.entries = names.mid(0, folderEntryLimit);
        return content;
    }
    // The file's first bytes are read here, holding no lock, and only then typed in memory: Qt's
    // type database reads a file it is given under its one lock for the whole process, so a file
    // on a share that stopped answering would hold every other look-up of a type (the file
    // panels' icons on the window's thread among them) until the share answers.
    // Only a regular file is opened: a FIFO or device could block the read forever.
    QByteArray head;
    bool opened = false;
    if (info.isFile() && !info.isSymLink()) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            opened = true;
            head = file.read(textByteLimit);
        }
    }
    const QMimeDatabase types;
    const QMimeType type = opened ? types.mimeTypeForFileNameAndData(info.fileName(), head)
                                  : types.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
    if (type.name().startsWith(QLatin1String("image/"))) {
        content.kind = QStringLiteral("image");
        return content;
    }
    if (opened && type.inherits(QStringLiteral("text/plain"))) {
        content.truncated = info.size() > textByteLimit;
        QStringDecoder decoder(QStringDecoder::Utf8);
        content.text = decoder.decode(head);
        content.kind = QStringLiteral("text");
        return content;
    }
    content.kind = QStringLiteral("other");
    content.text = type.comment();
    return content;
}

void ReviewQuickLook::apply(const QString& path, const Content& content) {
    if (path != m_path) {
        return;
    }
    m_kind = content.kind;
    m_text = content.text;
    m_entries = content.entries;
    m_truncated = content.truncated;
    emit contentChanged();
}

}  // namespace sorvi::kit
