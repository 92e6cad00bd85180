#include "app/overview/binding/DesktopFileRevealer.h"

#include <QString>

#include "platform/desktop/DesktopFileManager.h"

namespace sorvi::overview {

DesktopFileRevealer::DesktopFileRevealer() : m_fileManager(std::make_unique<platform::DesktopFileManager>()) {}

DesktopFileRevealer::~DesktopFileRevealer() = default;

bool DesktopFileRevealer::reveal(const std::string& path) {
    // The request travels as a file URI; the file manager's answer (or the fallback) follows later.
    m_fileManager->reveal(QString::fromStdString(path));
    return true;
}

}  // namespace sorvi::overview
