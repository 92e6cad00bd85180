// The receipt banner reads a page's receipt only through the seal kit::receiptVariant puts in
// the map it makes of a cleanup::ShownReceipt; a plain map is for the gallery and fixtures.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QJSEngine>
#include <QJsonDocument>
#include <QJsonArray>
#include <QJsonObject>

#include <optional>

#include "core/cleanup/CleanupReceipt.h"
#include "core/cleanup/ShownReceipt.h"
#include "ui-kit/qml/ReceiptBannerModel.h"
#include "ui-kit/qml/ReceiptVariant.h"

namespace sorvi::kit {
namespace {

using cleanup::CleanupItemResult;

cleanup::CleanupExecutionReceipt sample() {
    cleanup::CleanupExecutionReceipt receipt;
    receipt.requestedCount = 3;
    receipt.succeededCount = 1;
    receipt.skippedCount = 1;
    receipt.failedCount = 1;
    receipt.destination = scan::CleanupDestination::Trash;
    receipt.itemReceipts = {{"/home/u/a.txt", CleanupItemResult::Succeeded, std::nullopt},
                            {"/home/u/b.txt", CleanupItemResult::Failed, std::string("Permission denied")},
                            {"/home/u/c.txt", CleanupItemResult::Skipped, std::string("changed since scan")}};
    return receipt;
}

std::string countsOf(const QVariantMap& map, bool fixture = false) {
    ReceiptBannerModel banner;
    banner.setProperty(fixture ? "fixtureReceipt" : "receipt", map);
    return banner.countsText().toStdString() + " | " + banner.failedText().toStdString();
}

// A page's map, as every page makes it, shows its receipt; the same map built by hand (or the
// made one with its seal taken out) shows none, whatever its counts say.
TEST(ReceiptBannerModelTest, APagesReceiptIsReadOnlyFromTheSealAShownReceiptMade) {
    const QVariantMap made = receiptVariant(cleanup::ShownReceipt::of(sample()));
    const std::string shown = countsOf(made);
    EXPECT_EQ(shown, "Requested 3 · Succeeded 1 | Failed 1");

    QVariantMap byHand = made;
    byHand.remove(QString::fromLatin1(kSealedReceiptKey));
    const std::string nothing = countsOf(QVariantMap{});
    EXPECT_EQ(countsOf(byHand), nothing) << "a hand-made map reached the banner";
    EXPECT_NE(nothing, shown);
    // A seal with counts written over its map's: the seal tells.
    QVariantMap overwritten = made;
    overwritten.insert(QStringLiteral("succeededCount"), 3);
    EXPECT_EQ(countsOf(overwritten), shown);

    // The gallery's and the fixtures' plain map is read as written.
    EXPECT_EQ(countsOf(byHand, true), shown);
}

// The map crosses into the page's QML and back (a binding `receipt: page.pageModel.receipt`)
// with its seal, and prints as JSON with the counts the automation reads.
TEST(ReceiptBannerModelTest, TheSealSurvivesTheWayThroughQmlAndThePrintedJsonKeepsTheCounts) {
    const QVariantMap made = receiptVariant(cleanup::ShownReceipt::of(sample()));
    int argc = 1;
    char name[] = "receipt-banner-test";
    char* argv[] = {name, nullptr};
    std::optional<QCoreApplication> application;
    if (QCoreApplication::instance() == nullptr) application.emplace(argc, argv);
    QJSEngine engine;
    const QJSValue value = engine.toScriptValue(made);
    const QVariantMap back = engine.fromScriptValue<QVariantMap>(value);
    EXPECT_EQ(countsOf(back), "Requested 3 · Succeeded 1 | Failed 1");

    const QJSValue printed = engine.evaluate(QStringLiteral("(function (r) { return JSON.stringify(r); })")).call({value});
    ASSERT_FALSE(printed.isError()) << printed.toString().toStdString();
    const QJsonObject json = QJsonDocument::fromJson(printed.toString().toUtf8()).object();
    EXPECT_EQ(json.value(QStringLiteral("requestedCount")).toInt(), 3);
    EXPECT_EQ(json.value(QStringLiteral("failedCount")).toInt(), 1);
    EXPECT_EQ(json.value(QStringLiteral("itemReceipts")).toArray().size(), 3);
}

}  // namespace
}  // namespace sorvi::kit
