/*
 * Checks which source the runtime version is taken from: a manifest.json in the executable's
 * folder, then one in the folder above, then the bundle's values, and "0" when none of them names
 * a version.
 */
#include <gtest/gtest.h>

#include "core/updates/RuntimeVersion.h"
#include "platform/testing/TempDir.h"

namespace sorvi::updates {
namespace {

using sorvi::testing::TempDir;

TEST(RuntimeVersionTest, ManifestBesideOrAboveThenBundle) {
    TempDir dir{"sorvi-runtime"};
    BundleInfo bundle;
    bundle.values["CFBundleVersion"] = "77";
    // Captures the bundle by reference, so values set further down count in later calls.
    const auto version = [&](const std::string& executable) {
        return SorviRuntimeMetadata::version(bundle, dir / executable, "");
    };
    // A release folder keeps manifest.json beside bin/.
    dir.writeFile("release/manifest.json",
                  R"({"schemaVersion":1,"productVersion":"1.4.0","version":"9","build":"120","teamIdentifier":"X"})");
    // productVersion wins over the older-looking "version" of 9 in the same manifest.
    EXPECT_EQ(version("release/bin/sorvi"), (SorviRuntimeVersion{"1.4.0", "120"}));
    // Beside the executable wins, unless its version is empty.
    dir.writeFile("release/bin/manifest.json", R"({"version":"2.0"})");
    // With productVersion absent, "version" is used. The build stays empty: it is filled neither
    // from the manifest above (120) nor from the bundle (77).
    EXPECT_EQ(version("release/bin/sorvi"), (SorviRuntimeVersion{"2.0", std::nullopt}));
    dir.writeFile("release/bin/manifest.json", R"({"productVersion":""})");
    EXPECT_EQ(version("release/bin/sorvi").productVersion, "1.4.0");
    dir.writeFile("other/bin/manifest.json", R"({"productVersion":null})");
    // A null productVersion counts as missing, and the bundle has only a build so far, hence "0"
    // with build 77.
    EXPECT_EQ(version("other/bin/sorvi"), (SorviRuntimeVersion{"0", "77"}));
    bundle.values["CFBundleShortVersionString"] = "3.1";
    EXPECT_EQ(version("nowhere/sorvi").productVersion, "3.1");
    EXPECT_EQ((SorviRuntimeVersion{"1", std::nullopt}).toJsonText(), R"({"productVersion":"1"})");
}

}  // namespace
}  // namespace sorvi::updates
