#pragma once

#include <optional>
#include <string>

namespace sorvi::apppreviews {

// How far a cloud file's contents are on this machine, as the cloud file provider says.
enum class ICloudDownloadingStatus { Current, Downloaded, NotDownloaded };

struct ICloudItemState {
    bool isUbiquitous = false;  // the file belongs to a cloud file provider
    std::optional<ICloudDownloadingStatus> downloadingStatus;

    friend bool operator==(const ICloudItemState&, const ICloudItemState&) = default;
};

// Asks the cloud file provider about one file. Implementations are thread-safe.
class ICloudDownloadStates {
public:
    virtual ~ICloudDownloadStates() = default;
    [[nodiscard]] virtual ICloudItemState state(const std::string& path) const = 0;
};

// This platform has no iCloud file provider: every file is an ordinary local file, so every
// file counts as downloaded.
class LocalFileDownloadStates final : public ICloudDownloadStates {
public:
    [[nodiscard]] ICloudItemState state(const std::string&) const override { return {}; }
};

}  // namespace sorvi::apppreviews
