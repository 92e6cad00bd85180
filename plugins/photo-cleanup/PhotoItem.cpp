/*
 * Hashes photos and their references for unordered containers by folding one field after another
 * into a running seed. Each field mixed in must also take part in equality, or equal photos could
 * hash apart.
 */
#include "plugins/photo-cleanup/PhotoItem.h"

namespace {

// The shifted seed makes the result depend on order, so swapping width and height normally gives
// another hash.
std::size_t combineHash(std::size_t seed, std::size_t value) noexcept {
    return seed ^ (value + 0x9E3779B97F4A7C15ull + (seed << 6) + (seed >> 2));
}

template <typename T>
std::size_t hashOptional(const std::optional<T>& value) noexcept {
    // Mixing with 1 keeps a present value that hashes to 0 apart from an absent one, which gives
    // 0.
    return value ? combineHash(1, std::hash<T>{}(*value)) : 0;
}

}  // namespace

std::size_t std::hash<sorvi::photocleanup::PhotoItem::Reference>::operator()(
    const sorvi::photocleanup::PhotoItem::Reference& reference) const noexcept {
    return combineHash(static_cast<std::size_t>(reference.kind), std::hash<std::string>{}(reference.text));
}

std::size_t std::hash<sorvi::photocleanup::PhotoItem>::operator()(const sorvi::photocleanup::PhotoItem& item) const noexcept {
    std::size_t seed = std::hash<sorvi::photocleanup::PhotoItem::Reference>{}(item.reference);
    seed = combineHash(seed, hashOptional(item.name));
    seed = combineHash(seed, item.date ? combineHash(1, std::hash<std::int64_t>{}(item.date->time_since_epoch().count())) : 0);
    seed = combineHash(seed, std::hash<std::int64_t>{}(item.pixelWidth));
    seed = combineHash(seed, std::hash<std::int64_t>{}(item.pixelHeight));
    seed = combineHash(seed, hashOptional(item.byteSize));
    // Each flag has its own bit, so the four combinations give 0 to 3.
    seed = combineHash(seed, (item.isScreenshot ? 2u : 0u) | (item.isFavorite ? 1u : 0u));
    if (item.fileIdentity) seed = combineHash(seed, combineHash(item.fileIdentity->device, item.fileIdentity->inode));
    return seed;
}
