#pragma once

#include <algorithm>
#include <array>
#include <string_view>

#include "platform/TextFields.h"

namespace sorvi::platform {

// Folder extensions that desktop file managers show as one document rather than a folder:
// applications and their extensions, plug-ins and system bundles, installer packages, project
// and document bundles, media libraries and disk-image bundles. Compared without regard to
// ASCII case. The narrower lists with their own purpose (the category rules' package test,
// the creator caches' protected packages, the cleanup policy's library suffixes) are not this
// list and stay apart.
inline constexpr std::array<std::string_view, 31> kPackageExtensions = {
    "app",          "appex",         "bundle",      "framework", "plugin",      "kext",     "xpc",
    "qlgenerator",  "mdimporter",    "prefpane",    "saver",     "wdgt",        "pkg",      "mpkg",
    "xcodeproj",    "xcworkspace",   "playground",  "rtfd",      "key",         "pages",    "numbers",
    "band",         "logicx",        "fcpbundle",   "scptd",     "photoslibrary", "photolibrary",
    "musiclibrary", "imovielibrary", "tvlibrary",   "sparsebundle"};

// True for a folder name whose extension (after the last dot, not a leading one) marks a
// package; walks that skip package contents report such a folder but do not enter it.
[[nodiscard]] inline bool isPackageName(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return false;
    const std::string extension = asciiLowercased(name.substr(dot + 1));
    return std::find(kPackageExtensions.begin(), kPackageExtensions.end(), extension) != kPackageExtensions.end();
}

}  // namespace sorvi::platform
