/*
 * Checks what a file manager is asked to do: the method named, the paths turned into URIs, and the
 * folder URL kept as a fallback. A path that is not absolute gives no URIs.
 */
#include <gtest/gtest.h>

#include "platform/FileManagerRequest.h"

namespace sorvi::platform {
namespace {

TEST(FileManagerRequestTest, RevealSendsOneEncodedUriAndFallsBackToTheFolder) {
    const auto request = FileManagerRequest::reveal("/home/u/My Files/a;b$(rm -rf ~)#.txt");
    EXPECT_EQ(request.methodName(), "ShowItems");
    ASSERT_EQ(request.uris.size(), 1u);
    EXPECT_EQ(request.uris[0], "file:///home/u/My%20Files/a%3Bb%24%28rm%20-rf%20~%29%23.txt");
    EXPECT_EQ(request.fallbackUrl, "file:///home/u/My%20Files");

    // The path is normalised before it is encoded, so 照片/.. cancels out and leaves no
    // percent-encoded bytes behind.
    const auto nonAscii = FileManagerRequest::reveal("/tmp/照片/../x");
    EXPECT_EQ(nonAscii.uris.at(0), "file:///tmp/x");
}

TEST(FileManagerRequestTest, RelativePathsAreRefusedAndTrashUsesItsUri) {
    EXPECT_TRUE(FileManagerRequest::reveal("relative/x").uris.empty());
    EXPECT_TRUE(FileManagerRequest::reveal("").uris.empty());
    const auto trash = FileManagerRequest::openTrash("/home/u/.local/share/Trash/files");
    EXPECT_EQ(trash.methodName(), "ShowFolders");
    EXPECT_EQ(trash.uris, (std::vector<std::string>{"trash:///"}));
    EXPECT_EQ(trash.fallbackUrl, "file:///home/u/.local/share/Trash/files");
}

}  // namespace
}  // namespace sorvi::platform
