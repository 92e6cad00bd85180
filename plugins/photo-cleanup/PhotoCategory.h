#pragma once

#include <array>
#include <string_view>

#include "core/scan-model/AppLocalization.h"
#include "core/scan-model/RawValue.h"

namespace sorvi::photocleanup {

// The four lists a scan sorts photos into, in this order. The raw value is also the id.
enum class PhotoCategory { Similar, Screenshots, Blurry, All };

// The categories that hold findings, in the order hasFindings and itemsToMeasure visit them
// and in which the model looks for the first category with photos after a scan.
inline constexpr std::array<PhotoCategory, 3> findingCategories{PhotoCategory::Similar, PhotoCategory::Screenshots,
                                                                PhotoCategory::Blurry};

// The title every view names the category by, in both languages.
[[nodiscard]] scan::LocalizedText photoCategoryTitle(PhotoCategory category);

// The symbol name every view marks the category with.
[[nodiscard]] std::string_view photoCategorySymbol(PhotoCategory category) noexcept;

}  // namespace sorvi::photocleanup

template <>
struct sorvi::scan::RawValueTraits<sorvi::photocleanup::PhotoCategory> {
    static constexpr std::string_view typeName = "PhotoCategory";
    static constexpr std::array<std::string_view, 4> names{"similar", "screenshots", "blurry", "all"};
};
