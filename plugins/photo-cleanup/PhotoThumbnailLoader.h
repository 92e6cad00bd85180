#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "plugins/photo-cleanup/PhotoSource.h"

namespace sorvi::photocleanup {

// The preview cache every photo tile and sheet shares. Keyed by "<id>#<pixels>", least recently
// used first out, bounded by a count and by the bytes of the images it holds (this platform
// does not evict caches under memory pressure). Thread-safe: the source and the cache are
// read and replaced under one lock, never held while a source reads an image.
class PhotoThumbnailLoader {
public:
    static constexpr std::size_t defaultCountLimit = 600;
    static constexpr std::int64_t defaultByteLimit = 256ll * 1024 * 1024;

    explicit PhotoThumbnailLoader(std::size_t countLimit = defaultCountLimit, std::int64_t byteLimit = defaultByteLimit);

    [[nodiscard]] static std::string key(const std::string& id, std::int64_t maxPixel);

    // Replaces the source and empties the cache, so that no preview of a former source shows.
    void setSource(std::shared_ptr<const PhotoSource> source);
    // Empties the cache and keeps the source: the page that showed the previews left the screen.
    void releasePreviews();
    [[nodiscard]] std::shared_ptr<const PhotoSource> source() const;

    // A cached preview, or nothing; never reads.
    [[nodiscard]] std::optional<PhotoPreview> cachedPreview(const std::string& id, std::int64_t maxPixel);
    // A cached preview, else the source's, cached when there is one. Blocking: call it off the
    // main thread.
    [[nodiscard]] std::optional<PhotoPreview> preview(const PhotoItem& item, std::int64_t maxPixel);

    // The photos the loader may be asked for by id (the current report's): a page asks for
    // previews by id only, and an id outside this table gets nothing.
    using KnownItems = std::unordered_map<std::string, PhotoItem>;
    void setKnownItems(std::shared_ptr<const KnownItems> items);
    // The preview of a known photo (see preview); nothing for an unknown id. Blocking.
    [[nodiscard]] std::optional<PhotoPreview> previewOfKnown(const std::string& id, std::int64_t maxPixel);

    // Loaders the page's image provider can reach by a number, for as long as they live.
    [[nodiscard]] static int publish(const std::shared_ptr<PhotoThumbnailLoader>& loader);
    [[nodiscard]] static std::shared_ptr<PhotoThumbnailLoader> published(int number);

    [[nodiscard]] std::size_t count() const;
    [[nodiscard]] std::int64_t bytes() const;

private:
    struct Entry {
        PhotoPreview preview;
        std::int64_t bytes = 0;
        std::list<std::string>::iterator use;
    };
    void store(const std::string& key, PhotoPreview preview);

    const std::size_t m_countLimit;
    const std::int64_t m_byteLimit;
    mutable std::mutex m_mutex;
    std::shared_ptr<const PhotoSource> m_source;
    std::shared_ptr<const KnownItems> m_known;
    std::unordered_map<std::string, Entry> m_entries;
    std::list<std::string> m_uses;  // most recent first
    std::int64_t m_bytes = 0;
};

}  // namespace sorvi::photocleanup
