#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace sorvi::codingagentsfeature {

// What the "About This Cleanup" section shows, in the language of `english`: the known agents
// of the catalogue (one tag each, catalogue order), the three columns and the three promises.
class ScanContractContent : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool english READ english WRITE setEnglish NOTIFY englishChanged)
    Q_PROPERTY(QString title READ title NOTIFY englishChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY englishChanged)
    // [{id, name}]
    Q_PROPERTY(QVariantList agents READ agents NOTIFY englishChanged)
    // [{heading, symbol, lines: [text]}]
    Q_PROPERTY(QVariantList columns READ columns NOTIFY englishChanged)
    // [{text, symbol}]
    Q_PROPERTY(QVariantList promises READ promises NOTIFY englishChanged)

public:
    using QObject::QObject;

    [[nodiscard]] bool english() const noexcept { return m_english; }
    void setEnglish(bool english);
    [[nodiscard]] QString title() const;
    [[nodiscard]] QString subtitle() const;
    [[nodiscard]] QVariantList agents() const;
    [[nodiscard]] QVariantList columns() const;
    [[nodiscard]] QVariantList promises() const;

Q_SIGNALS:
    void englishChanged();

private:
    bool m_english = true;
};

}  // namespace sorvi::codingagentsfeature
