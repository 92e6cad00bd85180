/*
 * Serves previews from a bounded cache and falls back to the current source on a miss. The map
 * holds the images, while the list orders their keys by use; each entry keeps an iterator to its
 * own key, so both change together under the mutex. The source reads outside that lock, so other
 * threads can use the cache meanwhile. A separate process-wide table finds loaders by number
 * without owning them.
 */
#include "plugins/photo-cleanup/PhotoThumbnailLoader.h"

#include <map>
#include <utility>

namespace sorvi::photocleanup {

PhotoThumbnailLoader::PhotoThumbnailLoader(std::size_t countLimit, std::int64_t byteLimit)
    : m_countLimit(countLimit), m_byteLimit(byteLimit) {}

std::string PhotoThumbnailLoader::key(const std::string& id, std::int64_t maxPixel) {
    // The size is part of the key, so one photo may be cached at several sizes, such as "a#256"
    // and "a#1024".
    return id + "#" + std::to_string(maxPixel);
}

void PhotoThumbnailLoader::setSource(std::shared_ptr<const PhotoSource> source) {
    const std::lock_guard lock(m_mutex);
    m_source = std::move(source);
    m_entries.clear();
    m_uses.clear();
    m_bytes = 0;
}

void PhotoThumbnailLoader::releasePreviews() {
    const std::lock_guard lock(m_mutex);
    m_entries.clear();
    m_uses.clear();
    m_bytes = 0;
}

std::shared_ptr<const PhotoSource> PhotoThumbnailLoader::source() const {
    const std::lock_guard lock(m_mutex);
    return m_source;
}

std::optional<PhotoPreview> PhotoThumbnailLoader::cachedPreview(const std::string& id, std::int64_t maxPixel) {
    const std::lock_guard lock(m_mutex);
    const auto found = m_entries.find(key(id, maxPixel));
    if (found == m_entries.end()) return std::nullopt;
    // splice moves the node to the front without invalidating the iterator stored in the entry.
    m_uses.splice(m_uses.begin(), m_uses, found->second.use);
    return found->second.preview;
}

std::optional<PhotoPreview> PhotoThumbnailLoader::preview(const PhotoItem& item, std::int64_t maxPixel) {
    if (auto cached = cachedPreview(item.id(), maxPixel)) return cached;
    // This copy of the pointer keeps the source alive during the unlocked read, even if setSource
    // replaces it.
    const auto current = source();
    if (!current) return std::nullopt;
    auto answer = current->preview(item, maxPixel);
    if (!answer) return std::nullopt;
    {
        // A source replaced while the image was read: its preview is not cached for the new one.
        const std::lock_guard lock(m_mutex);
        if (m_source != current) return answer;
    }
    store(key(item.id(), maxPixel), *answer);
    return answer;
}

void PhotoThumbnailLoader::store(const std::string& cacheKey, PhotoPreview preview) {
    const std::lock_guard lock(m_mutex);
    // Two threads can miss the same key and both read it. The older entry is taken out first, so
    // its bytes are not counted twice.
    if (const auto old = m_entries.find(cacheKey); old != m_entries.end()) {
        m_bytes -= old->second.bytes;
        m_uses.erase(old->second.use);
        m_entries.erase(old);
    }
    const std::int64_t size = preview.image.sizeInBytes();
    // An image larger than the whole byte limit is not cached; letting it in would push out every
    // other entry.
    if (size > m_byteLimit) return;
    m_uses.push_front(cacheKey);
    m_entries.emplace(cacheKey, Entry{std::move(preview), size, m_uses.begin()});
    m_bytes += size;
    // Evicts from the back until both limits hold: with a limit of 600, the 601st entry drops the
    // least recently used one. The key must be looked up before pop_back destroys it.
    while (m_entries.size() > m_countLimit || m_bytes > m_byteLimit) {
        const auto oldest = m_entries.find(m_uses.back());
        m_bytes -= oldest->second.bytes;
        m_entries.erase(oldest);
        m_uses.pop_back();
    }
}

void PhotoThumbnailLoader::setKnownItems(std::shared_ptr<const KnownItems> items) {
    const std::lock_guard lock(m_mutex);
    m_known = std::move(items);
}

std::optional<PhotoPreview> PhotoThumbnailLoader::previewOfKnown(const std::string& id, std::int64_t maxPixel) {
    // The local pointer keeps the table, and the item passed to preview, alive through the
    // blocking read even if setKnownItems swaps in another.
    std::shared_ptr<const KnownItems> known;
    {
        const std::lock_guard lock(m_mutex);
        known = m_known;
    }
    if (!known) return std::nullopt;
    const auto found = known->find(id);
    if (found == known->end()) return std::nullopt;
    return preview(found->second, maxPixel);
}

namespace {

struct Published {
    std::mutex mutex;
    int next = 1;
    // Weak pointers, so being published does not keep a loader alive.
    std::map<int, std::weak_ptr<PhotoThumbnailLoader>> loaders;
};

Published& publishedLoaders() {
    static Published published;
    return published;
}

}  // namespace

int PhotoThumbnailLoader::publish(const std::shared_ptr<PhotoThumbnailLoader>& loader) {
    auto& published = publishedLoaders();
    const std::lock_guard lock(published.mutex);
    // Clears out dead loaders at each publish so the map does not pile them up. Their numbers are
    // not handed out again, since next only rises.
    std::erase_if(published.loaders, [](const auto& entry) { return entry.second.expired(); });
    const int number = published.next++;
    published.loaders.emplace(number, loader);
    return number;
}

std::shared_ptr<PhotoThumbnailLoader> PhotoThumbnailLoader::published(int number) {
    auto& published = publishedLoaders();
    const std::lock_guard lock(published.mutex);
    const auto found = published.loaders.find(number);
    // lock gives null when the loader has died but its entry is still there, the same answer as
    // for an unknown number.
    return found == published.loaders.end() ? nullptr : found->second.lock();
}

std::size_t PhotoThumbnailLoader::count() const {
    const std::lock_guard lock(m_mutex);
    return m_entries.size();
}

std::int64_t PhotoThumbnailLoader::bytes() const {
    const std::lock_guard lock(m_mutex);
    return m_bytes;
}

}  // namespace sorvi::photocleanup
