#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace sorvi::kit {

// The in-application preview of one review item: a picture, the start of a plain-text file, or
// a folder's listing (anything else shows its name and type). A page keeps one for its life and
// calls preview() from its Quick Look buttons, menus and keys; the preview window binds to it.
// Protected items and paths where nothing exists are never previewed: preview() then forgets the
// current item and leaves the window as it is. Every look at the disk happens off the main thread
// (the item may lie on a share that does not answer), whether anything is there too: the item
// becomes current and the window is asked to show once the read answers. A late result for an
// item that is no longer the last one asked for is dropped. Main thread only.
class ReviewQuickLook : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString currentPath READ currentPath NOTIFY currentChanged)
    // "image", "text", "folder", "other", or "" while nothing is shown.
    Q_PROPERTY(QString kind READ kind NOTIFY contentChanged)
    Q_PROPERTY(QString text READ text NOTIFY contentChanged)
    Q_PROPERTY(QStringList entries READ entries NOTIFY contentChanged)
    Q_PROPERTY(bool truncated READ truncated NOTIFY contentChanged)
    // The preview window is asked to be shown; it clears this when closed.
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY shownChanged)

public:
    static constexpr qint64 textByteLimit = 256 * 1024;
    static constexpr int folderEntryLimit = 500;

    explicit ReviewQuickLook(QObject* parent = nullptr);
    ~ReviewQuickLook() override;

    [[nodiscard]] QString currentPath() const { return m_path; }
    [[nodiscard]] QString kind() const { return m_kind; }
    [[nodiscard]] QString text() const { return m_text; }
    [[nodiscard]] QStringList entries() const { return m_entries; }
    [[nodiscard]] bool truncated() const noexcept { return m_truncated; }
    [[nodiscard]] bool shown() const noexcept { return m_shown; }
    void setShown(bool shown);

    Q_INVOKABLE void preview(const QString& path, bool isProtected);
    // False for protected items and empty paths; whether anything exists there is for preview()
    // to find out, off the main thread.
    Q_INVOKABLE [[nodiscard]] bool canPreview(const QString& path, bool isProtected) const;

signals:
    void currentChanged();
    void contentChanged();
    void shownChanged();

private:
    struct Content {
        QString kind;  // "" when nothing exists at the path
        QString text;
        QStringList entries;
        bool truncated = false;
    };
    [[nodiscard]] static Content read(const QString& path);
    void apply(const QString& path, const Content& content);
    void forgetCurrent();

    QString m_path;
    QString m_kind;
    QString m_text;
    QStringList m_entries;
    bool m_truncated = false;
    bool m_shown = false;
    quint64 m_generation = 0;
};

}  // namespace sorvi::kit
