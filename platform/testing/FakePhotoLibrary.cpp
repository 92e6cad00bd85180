/*
 * Simulates a photo library over the public `assets` vector, which listing, fetching and deleting
 * all work on. Image requests go to the test's answerer if one is set, else to a generated grey
 * picture. Calls are counted or logged under the mutex, and the accessors return copies of those
 * records. The counters and the request log are mutable because const queries update them.
 */
#include "platform/testing/FakePhotoLibrary.h"

#include <algorithm>

namespace sorvi::testing {

FakePhotoLibrary::Asset FakePhotoLibrary::asset(std::string localIdentifier,
                                                std::vector<std::optional<std::int64_t>> sizes) {
    Asset made;
    made.record.localIdentifier = std::move(localIdentifier);
    // The 4:3 size gives the default image answer its aspect.
    made.record.pixelWidth = 4000;
    made.record.pixelHeight = 3000;
    for (const auto& size : sizes) made.resources.push_back({size});
    return made;
}

platform::PhotoLibraryImage FakePhotoLibrary::flatImage(std::int64_t maxPixel, std::int64_t width, std::int64_t height) {
    // The longer side becomes maxPixel and the other follows: 4000 by 3000 at 256 gives 256 by
    // 192. Multiplying before dividing keeps the integer result from collapsing to 0, and the
    // floor of 1 keeps thin shapes visible: 10000 by 10 at 256 would give height 0. The longer
    // side must be above zero. Small sizes are scaled up too.
    const std::int64_t longer = std::max(width, height);
    platform::PhotoLibraryImage image;
    image.width = std::max<std::int64_t>(1, width * maxPixel / longer);
    image.height = std::max<std::int64_t>(1, height * maxPixel / longer);
    // Four bytes per pixel, all 128, alpha included; 256 by 192 takes 196608 bytes.
    image.rgba.assign(static_cast<std::size_t>(image.width * image.height * 4), 128);
    return image;
}

platform::PhotoLibrary::Authorization FakePhotoLibrary::authorization() const {
    const std::lock_guard lock(m_mutex);
    ++m_authorizationReads;
    return access;
}

void FakePhotoLibrary::enumerateImageAssets(const std::function<bool(const platform::PhotoLibraryAsset&)>& visit) const {
    for (const Asset& each : assets)
        if (!visit(each.record)) return;
}

std::vector<std::string> FakePhotoLibrary::fetchAssets(const std::vector<std::string>& localIdentifiers) const {
    {
        const std::lock_guard lock(m_mutex);
        ++m_fetchCalls;
    }
    // Walking the assets, not the request, returns matches in library order, drops unknown
    // identifiers and ignores repeats in the request.
    std::vector<std::string> found;
    for (const Asset& each : assets)
        if (std::find(localIdentifiers.begin(), localIdentifiers.end(), each.record.localIdentifier) != localIdentifiers.end())
            found.push_back(each.record.localIdentifier);
    return found;
}

platform::PhotoLibraryImageAnswer FakePhotoLibrary::requestImage(const std::string& localIdentifier,
                                                                 const platform::PhotoLibraryImageRequest& request) const {
    {
        const std::lock_guard lock(m_mutex);
        // Logged before the lookup, so requests for unknown assets appear too. The lock ends with
        // this block, so the answerer may itself call methods that take it, such as imageRequests.
        m_requests.emplace_back(localIdentifier, request);
    }
    const Asset* known = find(localIdentifier);
    // An unknown asset gets a default answer without reaching the answerer.
    if (known == nullptr) return {};
    if (answerImage) return answerImage(localIdentifier, request);
    return {flatImage(request.maxPixel, known->record.pixelWidth, known->record.pixelHeight), false};
}

std::vector<platform::PhotoLibraryResource> FakePhotoLibrary::resources(const std::string& localIdentifier) const {
    const Asset* known = find(localIdentifier);
    return known == nullptr ? std::vector<platform::PhotoLibraryResource>{} : known->resources;
}

std::optional<platform::PhotoLibrary::ChangeError> FakePhotoLibrary::deleteAssets(const std::vector<std::string>& chosen) {
    const std::lock_guard lock(m_mutex);
    // The attempt is recorded even if it then fails.
    m_deletions.push_back(chosen);
    // The failure stays set, so later deletions fail as well until the test resets it.
    if (deletionFailure) return deletionFailure;
    // Identifiers that match no asset are skipped and the call still succeeds.
    std::erase_if(assets, [&](const Asset& each) {
        return std::find(chosen.begin(), chosen.end(), each.record.localIdentifier) != chosen.end();
    });
    return std::nullopt;
}

int FakePhotoLibrary::authorizationReads() const {
    const std::lock_guard lock(m_mutex);
    return m_authorizationReads;
}

int FakePhotoLibrary::fetchCalls() const {
    const std::lock_guard lock(m_mutex);
    return m_fetchCalls;
}

std::vector<std::pair<std::string, platform::PhotoLibraryImageRequest>> FakePhotoLibrary::imageRequests() const {
    const std::lock_guard lock(m_mutex);
    return m_requests;
}

std::vector<std::vector<std::string>> FakePhotoLibrary::deletions() const {
    const std::lock_guard lock(m_mutex);
    return m_deletions;
}

const FakePhotoLibrary::Asset* FakePhotoLibrary::find(const std::string& localIdentifier) const {
    // The pointer refers into `assets`, so it holds only until that vector changes.
    for (const Asset& each : assets)
        if (each.record.localIdentifier == localIdentifier) return &each;
    return nullptr;
}

}  // namespace sorvi::testing
