#pragma once

#include <optional>
#include <string>
#include <vector>

namespace sorvi::pluginhost {

// The user's photo library as the host reaches it. This platform has none: the live access
// (UnavailablePhotoLibrary) is never authorised, so nothing is ever fetched or changed.
class PhotoLibraryAccess {
public:
    enum class Authorization { NotDetermined, Restricted, Denied, Authorized, Limited };
    // The code a library reports for a change the user cancelled.
    static constexpr int kUserCancelledCode = 3072;

    struct ChangeError {
        int code = 0;
        std::string description;
    };

    virtual ~PhotoLibraryAccess() = default;
    // Read-and-write access as it stands; never asks the user.
    [[nodiscard]] virtual Authorization authorization() const = 0;
    // The assets that still exist among the identifiers, in the library's order.
    [[nodiscard]] virtual std::vector<std::string> fetchAssets(const std::vector<std::string>& localIdentifiers) const = 0;
    // Moves the assets to Recently Deleted in one change; blocks until the library answers.
    [[nodiscard]] virtual std::optional<ChangeError> deleteAssets(const std::vector<std::string>& assets) = 0;
};

class UnavailablePhotoLibrary final : public PhotoLibraryAccess {
public:
    [[nodiscard]] Authorization authorization() const override { return Authorization::NotDetermined; }
    [[nodiscard]] std::vector<std::string> fetchAssets(const std::vector<std::string>&) const override { return {}; }
    [[nodiscard]] std::optional<ChangeError> deleteAssets(const std::vector<std::string>&) override {
        return ChangeError{0, "There is no photo library on this system."};
    }
};

}  // namespace sorvi::pluginhost
