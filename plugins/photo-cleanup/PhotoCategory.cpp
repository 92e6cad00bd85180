/*
 * Maps each of the four categories to its two-language title and its symbol name; a value outside
 * the enumerators falls past the switch and gives an empty text or an empty view, so a new
 * category needs a case in both functions.
 */
#include "plugins/photo-cleanup/PhotoCategory.h"

namespace sorvi::photocleanup {

scan::LocalizedText photoCategoryTitle(PhotoCategory category) {
    switch (category) {
        case PhotoCategory::Similar: return {"相似照片", "Similar Shots"};
        case PhotoCategory::Screenshots: return {"截图", "Screenshots"};
        case PhotoCategory::Blurry: return {"可能模糊", "Possibly Blurry"};
        case PhotoCategory::All: return {"全部照片", "All Photos"};
    }
    return {};
}

std::string_view photoCategorySymbol(PhotoCategory category) noexcept {
    switch (category) {
        case PhotoCategory::Similar: return "square.on.square";
        case PhotoCategory::Screenshots: return "camera.viewfinder";
        case PhotoCategory::Blurry: return "camera.aperture";
        case PhotoCategory::All: return "photo.on.rectangle";
    }
    return {};
}

}  // namespace sorvi::photocleanup
