#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <memory>

namespace sorvi::cleanup {
struct CleanupExecutionReceipt;
}

namespace sorvi::kit {

struct ReceiptBannerContent;

// The texts of the cleanup receipt banner for one receipt in the interface language. A page sets
// `receipt` to the map kit::receiptVariant made of its cleanup::ShownReceipt: the banner reads
// the seal in it alone (kit::SealedReceipt), so a map built by hand shows no receipt. The gallery
// and test fixtures set `fixtureReceipt` instead, a plain map {requestedCount, succeededCount,
// skippedCount, failedCount, estimatedBytesBefore: {kind, bytes}, destination,
// itemReceipts: [{path, result, reason, removedCount, removedBytes}]}. It never changes the
// receipt. Main thread only.
class ReceiptBannerModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantMap receipt READ receipt WRITE setReceipt NOTIFY receiptChanged)
    Q_PROPERTY(QVariantMap fixtureReceipt READ fixtureReceipt WRITE setFixtureReceipt NOTIFY receiptChanged)
    Q_PROPERTY(bool english READ english WRITE setEnglish NOTIFY contentChanged)
    Q_PROPERTY(bool warning READ warning NOTIFY contentChanged)
    Q_PROPERTY(QString symbol READ symbol NOTIFY contentChanged)
    Q_PROPERTY(QString title READ title NOTIFY contentChanged)
    Q_PROPERTY(QString countsText READ countsText NOTIFY contentChanged)
    Q_PROPERTY(QString skippedText READ skippedText NOTIFY contentChanged)
    Q_PROPERTY(QString failedText READ failedText NOTIFY contentChanged)
    Q_PROPERTY(QString estimateText READ estimateText NOTIFY contentChanged)
    Q_PROPERTY(QString trashNote READ trashNote NOTIFY contentChanged)
    Q_PROPERTY(QString failureExample READ failureExample NOTIFY contentChanged)
    Q_PROPERTY(QString keptText READ keptText NOTIFY contentChanged)
    Q_PROPERTY(QString goneText READ goneText NOTIFY contentChanged)
    Q_PROPERTY(QString wentWithText READ wentWithText NOTIFY contentChanged)
    // The home folder, written "~" where the banner names a place; the user's home by default.
    Q_PROPERTY(QString homePath READ homePath WRITE setHomePath NOTIFY contentChanged)
    Q_PROPERTY(QString openTrashTitle READ openTrashTitle NOTIFY contentChanged)
    // [{heading, detail, examples}] or, with no group, one entry {heading, detail, fallback: true}.
    Q_PROPERTY(QVariantList skipGroups READ skipGroups NOTIFY contentChanged)
    Q_PROPERTY(QString skippedAccessibleValue READ skippedAccessibleValue NOTIFY contentChanged)
    Q_PROPERTY(QString skippedAccessibleHint READ skippedAccessibleHint NOTIFY contentChanged)

public:
    explicit ReceiptBannerModel(QObject* parent = nullptr);
    ~ReceiptBannerModel() override;

    [[nodiscard]] QVariantMap receipt() const { return m_map; }
    void setReceipt(const QVariantMap& map);
    [[nodiscard]] QVariantMap fixtureReceipt() const { return m_fixture; }
    void setFixtureReceipt(const QVariantMap& map);
    [[nodiscard]] bool english() const noexcept { return m_english; }
    void setEnglish(bool english);

    [[nodiscard]] bool warning() const;
    [[nodiscard]] QString symbol() const;
    [[nodiscard]] QString title() const;
    [[nodiscard]] QString countsText() const;
    [[nodiscard]] QString skippedText() const;
    [[nodiscard]] QString failedText() const;
    [[nodiscard]] QString estimateText() const;
    [[nodiscard]] QString trashNote() const;
    [[nodiscard]] QString failureExample() const;
    [[nodiscard]] QString keptText() const;
    [[nodiscard]] QString goneText() const;
    [[nodiscard]] QString wentWithText() const;
    [[nodiscard]] QString homePath() const { return m_home; }
    void setHomePath(const QString& home);
    [[nodiscard]] QString openTrashTitle() const;
    [[nodiscard]] QVariantList skipGroups() const;
    [[nodiscard]] QString skippedAccessibleValue() const;
    [[nodiscard]] QString skippedAccessibleHint() const;

Q_SIGNALS:
    void receiptChanged();
    void contentChanged();

private:
    void rebuild();

    // The page's receipt (held when its map carried a seal), else the fixture's.
    std::unique_ptr<cleanup::CleanupExecutionReceipt> m_receipt;
    bool m_sealed = false;
    std::unique_ptr<cleanup::CleanupExecutionReceipt> m_fixtureReceipt;
    std::unique_ptr<ReceiptBannerContent> m_content;
    QVariantMap m_map;
    QVariantMap m_fixture;
    bool m_english = true;
    QString m_home;
};

}  // namespace sorvi::kit
