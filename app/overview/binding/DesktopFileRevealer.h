#pragma once

#include <memory>

#include "app/overview/page/FileRevealer.h"

namespace sorvi::platform {
class DesktopFileManager;
}

namespace sorvi::overview {

// "Show in Finder" on this platform: the desktop's file manager shows the file selected
// (org.freedesktop.FileManager1 ShowItems, its folder when no file manager answers).
// Asynchronous; main thread only.
class DesktopFileRevealer final : public FileRevealer {
public:
    DesktopFileRevealer();
    ~DesktopFileRevealer() override;

    bool reveal(const std::string& path) override;

private:
    std::unique_ptr<platform::DesktopFileManager> m_fileManager;
};

}  // namespace sorvi::overview
