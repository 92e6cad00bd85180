#pragma once

#include <QFuture>
#include <QTest>

#include <gtest/gtest.h>

#include "plugin-kit/PluginMetadata.h"

namespace sorvi::pluginhost::testing {

// Runs the event loop until the future is done, then returns its result.
template <typename T>
T settle(QFuture<T> future) {
    const bool done = QTest::qWaitFor([&] { return future.isFinished(); }, 30000);
    EXPECT_TRUE(done) << "the future never finished";
    if constexpr (!std::is_void_v<T>) return future.result();
}

// Runs the event loop until `condition` holds (or a generous limit passes).
template <typename Condition>
bool waitUntil(Condition condition) {
    return QTest::qWaitFor(condition, 30000);
}

inline pluginkit::PluginMetadata testMetadata(std::string id, pluginkit::PluginCategory category = pluginkit::PluginCategory::Clean,
                                              std::optional<std::string> shortcut = std::nullopt, bool hasPage = true) {
    pluginkit::PluginMetadata metadata;
    metadata.id = pluginkit::PluginID(std::move(id));
    metadata.name = {"名" + metadata.id.rawValue, "Name " + metadata.id.rawValue};
    metadata.category = category;
    metadata.hasPage = hasPage;
    if (shortcut) metadata.shortcut = pluginkit::PluginShortcut(*shortcut);
    return metadata;
}

}  // namespace sorvi::pluginhost::testing
