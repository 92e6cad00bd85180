#pragma once

// Photos for the tests of this module, built with as few words as a table row needs.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "plugins/photo-cleanup/PhotoItem.h"

namespace sorvi::photocleanup::tests {

// 2021-07-04T09:30:00Z plus the given seconds.
inline Instant atSeconds(std::int64_t seconds) {
    using namespace std::chrono;
    return Instant(sys_days(year(2021) / July / 4) + hours(9) + minutes(30) + std::chrono::seconds(seconds));
}

inline Instant utc(int y, unsigned m, unsigned d, int hh = 0, int mm = 0, int ss = 0) {
    using namespace std::chrono;
    return Instant(sys_days(year(y) / month(m) / day(d)) + hours(hh) + minutes(mm) + seconds(ss));
}

// A photo file named `id` ("/photos/<id>.jpg" is its path and id), 4032 × 3024 pixels.
inline PhotoItem photo(const std::string& id, std::optional<Instant> date = std::nullopt) {
    PhotoItem item;
    item.reference = PhotoItem::Reference::file("/photos/" + id + ".jpg");
    item.name = id + ".jpg";
    item.date = date;
    item.pixelWidth = 4032;
    item.pixelHeight = 3024;
    return item;
}

inline PhotoItem pixels(PhotoItem item, std::int64_t width, std::int64_t height) {
    item.pixelWidth = width;
    item.pixelHeight = height;
    return item;
}

inline PhotoItem bytes(PhotoItem item, std::int64_t byteSize) {
    item.byteSize = byteSize;
    return item;
}

inline PhotoItem screenshot(PhotoItem item) {
    item.isScreenshot = true;
    return item;
}

inline PhotoItem favourite(PhotoItem item) {
    item.isFavorite = true;
    return item;
}

inline std::string idOf(const std::string& id) { return "/photos/" + id + ".jpg"; }

// The short names of photos made by photo(), in order: {"a", "b"}.
inline std::vector<std::string> names(const std::vector<PhotoItem>& items) {
    std::vector<std::string> out;
    for (const PhotoItem& item : items) out.push_back(item.name ? item.name->substr(0, item.name->size() - 4) : item.id());
    return out;
}

inline std::vector<std::vector<std::string>> names(const std::vector<std::vector<PhotoItem>>& groups) {
    std::vector<std::vector<std::string>> out;
    for (const auto& group : groups) out.push_back(names(group));
    return out;
}

}  // namespace sorvi::photocleanup::tests
