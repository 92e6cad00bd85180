#pragma once

// Models over fixed reports for the Qt Quick tests of the category lists and the review.

#include <QObject>

#include <chrono>
#include <memory>
#include <string>

#include "plugin-kit/PluginContext.h"
#include "plugins/photo-cleanup/PhotoCalendar.h"
#include "plugins/photo-cleanup/PhotoCleanupModel.h"
#include "plugins/photo-cleanup/PhotoCleanupReport.h"

namespace sorvi::photocleanup::tests {

// A report of the given kind:
// - "groups": group A (best), B, C and group D (best), E, and an undated screenshot S of
//   1.5 MB; C has no known size;
// - "many": 20,000 photos over 40 months and 10 without a date, in no group;
// - "none": two photos and no findings.
inline PhotoCleanupReport contentTestReport(const std::string& kind) {
    using namespace std::chrono;
    const auto at = [](int daysBack, int seconds) {
        return Instant(sys_days(year(2026) / December / 1) - days(daysBack) + std::chrono::seconds(seconds));
    };
    const auto photo = [](const std::string& name, std::optional<Instant> date, std::optional<std::int64_t> size) {
        PhotoItem item;
        item.reference = PhotoItem::Reference::file("/photos/" + name + ".jpg");
        item.name = name + ".jpg";
        item.date = date;
        item.pixelWidth = 4032;
        item.pixelHeight = 3024;
        item.byteSize = size;
        return item;
    };
    PhotoCleanupReport report;
    if (kind == "groups") {
        report.similarGroups = {SimilarGroup{{photo("a", at(10, 0), 3'000'000), photo("b", at(10, 1), 2'500'000),
                                              photo("c", at(10, 2), std::nullopt)}},
                                SimilarGroup{{photo("d", at(40, 0), 2'000'000), photo("e", at(40, 5), 1'000'000)}}};
        auto screenshot = photo("s", std::nullopt, 1'500'000);
        screenshot.isScreenshot = true;
        report.screenshots = {screenshot};
        for (const auto& group : report.similarGroups) report.all.insert(report.all.end(), group.items.begin(), group.items.end());
        report.all.push_back(screenshot);
    } else if (kind == "many") {
        for (int i = 0; i < 20'000; ++i)
            report.all.push_back(photo("p" + std::to_string(i), at(i * 1200 / 20'000, i % 86'400), 2'000'000));
        for (int i = 0; i < 10; ++i) report.all.push_back(photo("u" + std::to_string(i), std::nullopt, 1'000'000));
    } else {
        report.all = {photo("x", at(1, 0), 1'000'000), photo("y", at(2, 0), 1'000'000)};
    }
    report.scannedCount = static_cast<std::int64_t>(report.all.size());
    PhotoCleanupReport::sortNewestFirst(report.all);
    report.months = PhotoCleanupReport::monthGroups(report.all, PhotoCalendar::gregorian("UTC"));
    report.generatedAt = Instant(std::chrono::sys_days(std::chrono::year(2026) / std::chrono::December / 1));
    return report;
}

// Makes a fresh model per test case over a shared plugin context.
class PhotoContentTestSupport : public QObject {
    Q_OBJECT

public:
    explicit PhotoContentTestSupport(std::shared_ptr<pluginkit::PluginContext> context, QObject* parent = nullptr)
        : QObject(parent), m_context(std::move(context)) {}

    // Owned by this object (a parent keeps QML from collecting it).
    Q_INVOKABLE QObject* newModel(const QString& kind) {
        auto* model = new PhotoCleanupModel(m_context, nullptr, {}, this);
        model->showReport(contentTestReport(kind.toStdString()), contentTestReport(kind.toStdString()).generatedAt);
        return model;
    }

private:
    std::shared_ptr<pluginkit::PluginContext> m_context;
};

}  // namespace sorvi::photocleanup::tests
