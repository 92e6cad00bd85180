#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace sorvi::kit {

// The window background choice for settings pages: copies a chosen picture into `folder` (see
// WindowBackgroundStore) and reports the copy's URL and a revision that changes with every
// successful choice, for AppBackdrop. Main thread only; the copy is a small file write.
class WindowBackgroundChooser : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString folder READ folder WRITE setFolder NOTIFY folderChanged)
    Q_PROPERTY(QUrl imageUrl READ imageUrl NOTIFY chosen)
    Q_PROPERTY(int revision READ revision NOTIFY chosen)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY chosen)

public:
    explicit WindowBackgroundChooser(QObject* parent = nullptr);

    [[nodiscard]] QString folder() const { return m_folder; }
    void setFolder(const QString& folder);
    [[nodiscard]] QUrl imageUrl() const { return m_url; }
    [[nodiscard]] int revision() const noexcept { return m_revision; }
    [[nodiscard]] QString errorMessage() const { return m_error; }

    // True when `file` became the background; on failure the current one stays.
    Q_INVOKABLE bool choose(const QUrl& file);
    Q_INVOKABLE bool clear();

signals:
    void folderChanged();
    void chosen();

private:
    QString m_folder;
    QUrl m_url;
    int m_revision = 0;
    QString m_error;
};

}  // namespace sorvi::kit
