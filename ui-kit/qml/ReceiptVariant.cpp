/*
 * Writes one receipt into a map in two forms: plain values for whoever prints it, and a sealed
 * copy for the banner. Both are taken from the same receipt in one call, so they agree when the
 * map is made. Changing a plain value in the map later does not alter the seal.
 */
#include "ui-kit/qml/ReceiptVariant.h"

#include <QVariantList>

#include <string>

#include "core/cleanup/ShownReceipt.h"

namespace sorvi::kit {
namespace {

QString textOf(const std::string& text) { return QString::fromStdString(text); }

// These words are the ones ReceiptBannerModel::setFixtureReceipt compares against, so a change to
// one must be made in both places.
QString reclaimableKind(const scan::AggregateReclaimable& value) {
    switch (value.kind()) {
        case scan::AggregateReclaimable::Kind::Exact: return QStringLiteral("exact");
        case scan::AggregateReclaimable::Kind::UpperBound: return QStringLiteral("upperBound");
        default: return QStringLiteral("unavailable");
    }
}

}  // namespace

// The null cases come first so that no empty seal is dereferenced: two empty seals are equal, and
// an empty one never equals a filled one. Otherwise the receipts are compared by value, so
// separate copies of the same receipt are equal.
bool operator==(const SealedReceipt& a, const SealedReceipt& b) {
    if (!a.m_receipt || !b.m_receipt) return !a.m_receipt && !b.m_receipt;
    return *a.m_receipt == *b.m_receipt;
}

QVariantMap receiptVariant(const cleanup::ShownReceipt& shown) {
    const cleanup::CleanupExecutionReceipt& receipt = shown.receipt();
    QVariantList items;
    for (const auto& item : receipt.itemReceipts) {
        QVariantMap entry{{QStringLiteral("path"), textOf(item.path)},
                          {QStringLiteral("result"), textOf(std::string(scan::rawValue(item.result)))}};
        // Optional values are left out rather than stored as null, so a reader can test for the
        // key itself.
        if (item.reason) entry.insert(QStringLiteral("reason"), textOf(*item.reason));
        if (item.removedPart) {
            entry.insert(QStringLiteral("removedCount"), QVariant::fromValue<qint64>(item.removedPart->count));
            entry.insert(QStringLiteral("removedBytes"), QVariant::fromValue<qint64>(item.removedPart->bytes));
        }
        items.push_back(entry);
    }
    // An estimate without bytes is written as 0, so a reader must look at the kind to tell an
    // unknown size from a real 0. The seal gets its own copy of the receipt and therefore stays
    // valid after the ShownReceipt is gone.
    return {{QStringLiteral("requestedCount"), QVariant::fromValue<qint64>(receipt.requestedCount)},
            {QStringLiteral("succeededCount"), QVariant::fromValue<qint64>(receipt.succeededCount)},
            {QStringLiteral("skippedCount"), QVariant::fromValue<qint64>(receipt.skippedCount)},
            {QStringLiteral("failedCount"), QVariant::fromValue<qint64>(receipt.failedCount)},
            {QStringLiteral("estimatedBytesBefore"),
             QVariantMap{{QStringLiteral("kind"), reclaimableKind(receipt.estimatedBytesBefore)},
                         {QStringLiteral("bytes"),
                          QVariant::fromValue<qint64>(receipt.estimatedBytesBefore.bytes().value_or(0))}}},
            {QStringLiteral("destination"), textOf(std::string(scan::rawValue(receipt.destination)))},
            {QStringLiteral("itemReceipts"), items},
            {QString::fromLatin1(kSealedReceiptKey),
             QVariant::fromValue(SealedReceipt(std::make_shared<const cleanup::CleanupExecutionReceipt>(receipt)))}};
}

}  // namespace sorvi::kit
