/*
 * Builds a throwaway folder tree with application bundles and launch agents for the uninstall
 * tests. The temporary folder object owns the tree, and the helpers take paths relative to it but
 * return full paths that can be compared with scan results. Property lists go through the real
 * serializer, so a scan parses them as it would parse installed ones.
 */
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/PropertyList.h"
#include "platform/testing/TempDir.h"

namespace sorvi::apppreviews::testing {

// A macOS-like fixture: a home folder and a shared applications folder in one temporary folder.
struct UninstallFixture {
    // Must stay the first member: `home` and `applications` are initialized from it, and members
    // are initialized in declaration order.
    sorvi::testing::TempDir dir{"sorvi-uninstall"};
    std::string home = dir / "home";
    std::string applications = dir / "Applications";

    UninstallFixture() {
        dir.makeDir("home/Library");
        dir.makeDir("Applications");
    }

    // `relative` below the temporary folder.
    [[nodiscard]] std::string path(std::string_view relative) const { return dir / relative; }

    // An unset identifier or name leaves its key out of Info.plist altogether, which differs from
    // writing an empty string.
    struct AppInfo {
        std::optional<std::string> bundleID{};
        std::optional<std::string> name{};
        bool backgroundOnly = false;
        platform::PropertyListFormat format = platform::PropertyListFormat::Xml;
    };

    // A fake bundle "<folder>/<bundle>" with Contents/Info.plist and a small executable.
    std::string makeApp(std::string_view folder, std::string_view bundle, const AppInfo& info) const {
        const std::string relative = std::string(folder) + "/" + std::string(bundle);
        platform::PropertyListValue plist = platform::PropertyListValue::dictionary();
        if (info.name) plist.addMember("CFBundleName", platform::PropertyListValue::string(*info.name));
        if (info.bundleID) plist.addMember("CFBundleIdentifier", platform::PropertyListValue::string(*info.bundleID));
        plist.addMember("CFBundleShortVersionString", platform::PropertyListValue::string("1.0"));
        if (info.backgroundOnly) plist.addMember("LSBackgroundOnly", platform::PropertyListValue::boolean(true));
        dir.writeFile(relative + "/Contents/Info.plist", serializePropertyList(plist, info.format).value());
        // The executable has 10000 bytes, so a measured bundle has a size clearly made up of more
        // than its property list.
        dir.writeFile(relative + "/Contents/MacOS/binary", std::string(10000, 'x'));
        return dir / relative;
    }

    // A launch agent property list with a label and a program.
    std::string writeAgent(std::string_view relative, std::string_view label, std::string_view program) const {
        platform::PropertyListValue plist = platform::PropertyListValue::dictionary();
        plist.addMember("Label", platform::PropertyListValue::string(std::string(label)));
        plist.addMember("Program", platform::PropertyListValue::string(std::string(program)));
        dir.writeFile(relative, serializePropertyList(plist, platform::PropertyListFormat::Xml).value());
        return dir / relative;
    }
};

}  // namespace sorvi::apppreviews::testing
