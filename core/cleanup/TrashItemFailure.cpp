#include "core/cleanup/TrashItemFailure.h"

#include <cerrno>

#include "core/scan-model/AppLocalization.h"
#include "platform/Result.h"
#include "core/scan-model/ReceiptReason.h"
#include "platform/TextFields.h"
#include "platform/Trash.h"

namespace sorvi::cleanup {

scan::LocalizedText errorDescription(TrashItemFailure failure) {
    switch (failure) {
    case TrashItemFailure::AppInUse:
        return {"应用仍在运行，无法移到回收站。请先退出后再试。",
                "The app is still running, so it could not be moved to Trash. Quit it and try again."};
    case TrashItemFailure::PermissionDenied:
        return {"没有权限移到回收站。", "Permission denied when moving to Trash."};
    case TrashItemFailure::ContainerProtected:
        return {"没有权限清理应用容器。请确认你的账户可以写入这个位置后重试。",
                "Permission denied when cleaning this app container. Check that your account can write to it and try again."};
    case TrashItemFailure::CouldNotMove:
        break;
    }
    return {"无法移到回收站。", "The item could not be moved to Trash."};
}

RemovalError RemovalError::from(TrashItemFailure failure) {
    return RemovalError{std::string(removal_domain::trashItem), static_cast<std::int64_t>(failure),
                        errorDescription(failure).en, failure};
}

RemovalError RemovalError::fromPlatform(const platform::Error& error) {
    return RemovalError{std::string(removal_domain::posix), error.code, platformReason(error).value_or(error.describe()),
                        std::nullopt};
}

std::optional<std::string> platformReason(const platform::Error& error) {
    if (!platform::isNoVolumeTrash(error)) return std::nullopt;
    return scan::ReceiptReasons::stored(scan::ReceiptReason::NoTrashOnDisk) + ": " + error.describe();
}

RemovalError RemovalError::unavailableService(std::string_view service) {
    return RemovalError{std::string(removal_domain::unavailable), ENOSYS,
                        std::string(service) + " is not available on this system", std::nullopt};
}

std::string userFacingReason(const RemovalError& error, scan::AppResolvedLanguage language) {
    const auto choose = [language](const scan::LocalizedText& text) {
        return language == scan::AppResolvedLanguage::Chinese ? text.zh : text.en;
    };
    if (error.failure) return choose(errorDescription(*error.failure));
    std::string text(platform::trimmedAscii(error.description));
    if (text.empty()) return choose(errorDescription(TrashItemFailure::CouldNotMove));
    return text;
}

std::string localizedDescription(TrashItemFailure failure) {
    const scan::LocalizedText text = errorDescription(failure);
    return scan::AppLocalization::currentText(text.zh, text.en);
}

std::string userFacingReason(const RemovalError& error) {
    return userFacingReason(error, scan::AppLocalization::currentLanguage());
}

bool isEscalatable(const RemovalError& error) {
    if (error.domain == removal_domain::file) {
        return error.code == 513 || error.code == 257 || error.code == 255 || error.code == 640;
    }
    if (error.domain == removal_domain::posix) {
        return error.code == EPERM || error.code == EACCES || error.code == EBUSY;
    }
    return false;
}

}  // namespace sorvi::cleanup
