#pragma once

#include <string>

#include "core/scan-model/AppLocalization.h"
#include "plugins/photo-cleanup/PhotoSourceKind.h"

namespace sorvi::photocleanup {

using scan::LocalizedText;

// The feature's own texts in both languages. Pure; thread-safe.
struct PhotoCleanupTexts {
    PhotoCleanupTexts() = delete;

    // Notices.
    [[nodiscard]] static const LocalizedText& keepsOnePerGroup();
    [[nodiscard]] static const LocalizedText& declinedInPhotos();
    [[nodiscard]] static const LocalizedText& libraryAccessNeeded();
    // "Cleanup did not finish: " and the message.
    [[nodiscard]] static LocalizedText cleanupDidNotFinish(const std::string& message);

    // Tasks.
    [[nodiscard]] static const LocalizedText& scanTaskTitle();
    [[nodiscard]] static const LocalizedText& scanTaskDetail();
    [[nodiscard]] static const LocalizedText& removalTaskTitle(PhotoSourceKind kind);
    [[nodiscard]] static const LocalizedText& removalTaskDetail(PhotoSourceKind kind);

    // The folder chooser's message.
    [[nodiscard]] static const LocalizedText& chooseFolderMessage();

    // The plugin's description.
    [[nodiscard]] static const LocalizedText& name();
    [[nodiscard]] static const LocalizedText& summary();
    [[nodiscard]] static const LocalizedText& readsLibrary();
    [[nodiscard]] static const LocalizedText& readsFolders();
    [[nodiscard]] static const LocalizedText& storedData();
    [[nodiscard]] static const LocalizedText& scanAction();
};

}  // namespace sorvi::photocleanup
