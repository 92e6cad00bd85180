#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class QTranslator;

namespace sorvi::window {

// Qt's own texts (the buttons, labels and dates of its file dialogs and message boxes) in the
// interface language: Chinese installs Qt's Simplified Chinese catalogues ("qtbase",
// "qtdeclarative") from `folder`, with Chinese for the few file kinds Qt's catalogue leaves in
// English, and makes Chinese the default locale; English removes them and
// restores an English locale. A missing catalogue is left out (Qt's texts stay English). The
// application must exist; main thread only.
class QtTranslations {
public:
    // `folder` holds Qt's .qm catalogues (by default Qt's own translations folder).
    explicit QtTranslations(QString folder = defaultFolder());
    ~QtTranslations();
    QtTranslations(const QtTranslations&) = delete;
    QtTranslations& operator=(const QtTranslations&) = delete;

    [[nodiscard]] static QString defaultFolder();

    void follow(bool english);
    // The catalogues installed now, by name ("qtbase", "qtdeclarative").
    [[nodiscard]] QStringList installed() const;

private:
    void clear();

    QString m_folder;
    std::unique_ptr<QTranslator> m_base;
    std::unique_ptr<QTranslator> m_declarative;
    std::unique_ptr<QTranslator> m_fileKinds;
};

}  // namespace sorvi::window
