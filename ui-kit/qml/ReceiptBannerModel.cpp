/*
 * Turns a cleanup receipt into the texts and flags the banner shows. The two receipt setters each
 * fill a receipt of their own, and rebuild() computes the content from the sealed one while
 * m_sealed is true, otherwise from the fixture. The language and home folder setters lead to the
 * same rebuild(), which replaces the content as a whole and then emits contentChanged. The getters
 * convert that stored content to Qt types and compute no wording themselves.
 */
#include "ui-kit/qml/ReceiptBannerModel.h"

#include <QDir>

#include "core/cleanup/CleanupReceipt.h"
#include "ui-kit/qml/ReceiptVariant.h"
#include "ui-kit/rules/ReceiptBanner.h"

namespace sorvi::kit {

namespace {

// An absent text becomes a null QString, which QML sees as an empty string, so the page tests for
// emptiness to hide a line and cannot tell absent from empty.
QString receiptQ(const std::optional<std::string>& text) {
    return text ? QString::fromStdString(*text) : QString();
}

}  // namespace

// The receipts and the content are allocated before rebuild() runs because it dereferences them.
// They are never reset afterwards, so the other methods use them without a null check. Until a
// receipt is set, the content is that of a default receipt.
ReceiptBannerModel::ReceiptBannerModel(QObject* parent)
    : QObject(parent),
      m_receipt(std::make_unique<cleanup::CleanupExecutionReceipt>()),
      m_fixtureReceipt(std::make_unique<cleanup::CleanupExecutionReceipt>()),
      m_content(std::make_unique<ReceiptBannerContent>()),
      m_home(QDir::homePath()) {
    rebuild();
}

// Defined here because the header only forward-declares the types the unique_ptr members hold, and
// destroying them needs the complete types.
ReceiptBannerModel::~ReceiptBannerModel() = default;

// There is no comparison with the old map, so every assignment emits both signals. The whole map
// is kept for the property to read back, but the banner's content comes from the seal alone.
void ReceiptBannerModel::setReceipt(const QVariantMap& map) {
    m_map = map;
    // A map without the key, or with a value that does not convert, gives a default seal whose
    // receipt() is null. m_sealed then turns false, and the fixture's receipt is shown again.
    const SealedReceipt sealed = map.value(QString::fromLatin1(kSealedReceiptKey)).value<SealedReceipt>();
    m_sealed = sealed.receipt() != nullptr;
    *m_receipt = m_sealed ? *sealed.receipt() : cleanup::CleanupExecutionReceipt();
    // Emitted before rebuild(), so a handler of this signal still reads the previous texts. Code
    // that needs the new ones must follow contentChanged.
    emit receiptChanged();
    rebuild();
}

// Reads the plain map field by field, taking a missing or unreadable number as 0. While a sealed
// receipt is held the fixture is stored but not shown, since rebuild() prefers the sealed one.
void ReceiptBannerModel::setFixtureReceipt(const QVariantMap& map) {
    m_fixture = map;
    // Filled as a local and moved into the member at the end, so nothing of an earlier fixture
    // survives when the new map leaves out a key.
    cleanup::CleanupExecutionReceipt receipt;
    receipt.requestedCount = map.value(QStringLiteral("requestedCount")).toLongLong();
    receipt.succeededCount = map.value(QStringLiteral("succeededCount")).toLongLong();
    receipt.skippedCount = map.value(QStringLiteral("skippedCount")).toLongLong();
    receipt.failedCount = map.value(QStringLiteral("failedCount")).toLongLong();
    const QVariantMap estimate = map.value(QStringLiteral("estimatedBytesBefore")).toMap();
    const QString kind = estimate.value(QStringLiteral("kind")).toString();
    const qint64 bytes = estimate.value(QStringLiteral("bytes")).toLongLong();
    // The kind decides whether the bytes count: {kind: "exact", bytes: 2048} gives exact(2048),
    // while a missing or unknown kind gives unavailable() and drops the 2048.
    receipt.estimatedBytesBefore = kind == QLatin1String("exact")        ? scan::AggregateReclaimable::exact(bytes)
                                   : kind == QLatin1String("upperBound") ? scan::AggregateReclaimable::upperBound(bytes)
                                                                         : scan::AggregateReclaimable::unavailable();
    receipt.destination = scan::resolveCleanupDestination(map.value(QStringLiteral("destination")).toString().toStdString());
    for (const QVariant& value : map.value(QStringLiteral("itemReceipts")).toList()) {
        const QVariantMap item = value.toMap();
        const QString result = item.value(QStringLiteral("result")).toString();
        cleanup::CleanupItemReceipt entry;
        entry.path = item.value(QStringLiteral("path")).toString().toStdString();
        // Any word other than "succeeded" or "failed", a missing one included, is read as skipped.
        entry.result = result == QLatin1String("succeeded") ? cleanup::CleanupItemResult::Succeeded
                       : result == QLatin1String("failed")  ? cleanup::CleanupItemResult::Failed
                                                            : cleanup::CleanupItemResult::Skipped;
        // A null reason is treated like a missing key, so the entry's optional reason stays unset.
        if (item.contains(QStringLiteral("reason")) && !item.value(QStringLiteral("reason")).isNull()) {
            entry.reason = item.value(QStringLiteral("reason")).toString().toStdString();
        }
        // The presence of removedCount alone marks an item removed in part. A missing removedBytes
        // then reads as 0, and removedBytes without removedCount is ignored.
        if (item.contains(QStringLiteral("removedCount"))) {
            entry.removedPart = cleanup::CleanupRemovedPart{item.value(QStringLiteral("removedCount")).toLongLong(),
                                                            item.value(QStringLiteral("removedBytes")).toLongLong()};
        }
        receipt.itemReceipts.push_back(std::move(entry));
    }
    *m_fixtureReceipt = std::move(receipt);
    emit receiptChanged();
    rebuild();
}

void ReceiptBannerModel::setEnglish(bool english) {
    if (english != m_english) {
        m_english = english;
        rebuild();
    }
}

void ReceiptBannerModel::setHomePath(const QString& home) {
    if (home != m_home) {
        m_home = home;
        rebuild();
    }
}

// The one place the content is replaced. Every setter that changes an input must end here, or the
// getters keep returning texts for the old receipt, language or home folder.
void ReceiptBannerModel::rebuild() {
    *m_content = ReceiptBannerContent::of(m_sealed ? *m_receipt : *m_fixtureReceipt,
                                          m_english ? scan::AppResolvedLanguage::English : scan::AppResolvedLanguage::Chinese,
                                          m_home.toStdString());
    emit contentChanged();
}

bool ReceiptBannerModel::warning() const { return m_content->warning; }
QString ReceiptBannerModel::symbol() const { return QString::fromStdString(m_content->symbol); }
QString ReceiptBannerModel::title() const { return QString::fromStdString(m_content->title); }
QString ReceiptBannerModel::countsText() const { return QString::fromStdString(m_content->countsText); }
QString ReceiptBannerModel::skippedText() const { return receiptQ(m_content->skippedText); }
QString ReceiptBannerModel::failedText() const { return receiptQ(m_content->failedText); }
QString ReceiptBannerModel::estimateText() const { return receiptQ(m_content->estimateText); }
QString ReceiptBannerModel::trashNote() const { return receiptQ(m_content->trashNote); }
QString ReceiptBannerModel::failureExample() const { return receiptQ(m_content->failureExample); }
QString ReceiptBannerModel::keptText() const { return receiptQ(m_content->keptText); }
QString ReceiptBannerModel::goneText() const { return receiptQ(m_content->goneText); }
QString ReceiptBannerModel::wentWithText() const { return receiptQ(m_content->wentWithText); }
QString ReceiptBannerModel::openTrashTitle() const { return receiptQ(m_content->openTrashTitle); }
QString ReceiptBannerModel::skippedAccessibleValue() const {
    return QString::fromStdString(m_content->skippedAccessibleValue);
}
QString ReceiptBannerModel::skippedAccessibleHint() const {
    return QString::fromStdString(m_content->skippedAccessibleHint);
}

// Builds a new list on each read. Both kinds of entry carry the same four keys, so a delegate can
// read any of them without checking that it exists.
QVariantList ReceiptBannerModel::skipGroups() const {
    QVariantList groups;
    for (const auto& group : m_content->skipGroups) {
        groups << QVariantMap{{QStringLiteral("heading"), QString::fromStdString(group.heading)},
                              {QStringLiteral("detail"), QString::fromStdString(group.detail)},
                              {QStringLiteral("examples"), receiptQ(group.examples)},
                              {QStringLiteral("fallback"), false}};
    }
    // The fallback stands in only when there are no groups: two groups give two entries even if a
    // fallback heading is set, no groups with a heading give one entry marked fallback, and
    // neither gives an empty list.
    if (groups.isEmpty() && m_content->skipFallbackHeading) {
        groups << QVariantMap{{QStringLiteral("heading"), receiptQ(m_content->skipFallbackHeading)},
                              {QStringLiteral("detail"), receiptQ(m_content->skipFallbackDetail)},
                              {QStringLiteral("examples"), QString()},
                              {QStringLiteral("fallback"), true}};
    }
    return groups;
}

}  // namespace sorvi::kit
