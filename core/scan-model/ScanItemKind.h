/*
 * Lists the kinds of object a scan item can be and the text that stands for each in JSON.
 */
#pragma once

#include <array>
#include <string_view>

#include "core/scan-model/RawValue.h"

namespace sorvi::scan {

enum class ScanItemKind { File, Directory, SymbolicLink, ApplicationPackage, PhotoLibrary, ICloudPlaceholder, Other };

template <>
struct RawValueTraits<ScanItemKind> {
    static constexpr std::string_view typeName = "ScanItemKind";
    // Same order as the enumerators: ICloudPlaceholder is 5 and names[5] is "iCloudPlaceholder".
    static constexpr std::array<std::string_view, 7> names{
        "file", "directory", "symbolicLink", "applicationPackage", "photoLibrary", "iCloudPlaceholder", "other"};
};

}  // namespace sorvi::scan
