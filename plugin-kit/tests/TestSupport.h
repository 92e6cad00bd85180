#pragma once

#include <QFuture>
#include <QTest>

#include "plugin-kit/PluginMetadata.h"

namespace sorvi::pluginkit::testing {

// Runs the event loop until the future is done, then returns its result.
template <typename T>
T settle(QFuture<T> future) {
    const bool done = QTest::qWaitFor([&] { return future.isFinished(); }, 30000);
    EXPECT_TRUE(done) << "the future never finished";
    return future.result();
}

inline PluginMetadata metadataDeclaring(std::set<PluginChange> changes, std::string id = "clean") {
    PluginMetadata metadata;
    metadata.id = PluginID(std::move(id));
    metadata.name = {"清理", "Clean"};
    metadata.hasPage = true;
    metadata.disclosure.changes = std::move(changes);
    return metadata;
}

}  // namespace sorvi::pluginkit::testing
