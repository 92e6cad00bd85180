import QtQuick
import QtTest
import Sorvi.Kit

// kitTestSupport is a context property of the test runner.
// qmllint disable unqualified

Item {
    id: root
    width: 800
    height: 600

    Component { id: quickLookComponent; ReviewQuickLook {} }
    Component {
        id: actionButtonsComponent
        ReviewItemActionButtons { quickLook: ReviewQuickLook {} }
    }
    Component { id: thumbnailComponent; ReviewLeadingThumbnail {} }
    Component { id: backgroundComponent; WindowBackgroundImage { width: 400; height: 300 } }
    Component {
        id: flowComponent
        FlowLayout {
            width: 200
            Rectangle { implicitWidth: 90; implicitHeight: 20 }
            Rectangle { implicitWidth: 90; implicitHeight: 30 }
            Rectangle { implicitWidth: 90; implicitHeight: 25 }
        }
    }

    TestCase {
        name: "ReviewPreview"
        when: windowShown

        function test_previewShowsTextFoldersAndRefusesProtectedOrMissing() {
            const home = kitTestSupport.makeTempHome()
            verify(kitTestSupport.writeFile(home + "/notes.txt", "line one\nline two\n"))
            verify(kitTestSupport.writeFile(home + "/folder/b.txt", "b"))
            verify(kitTestSupport.writeFile(home + "/folder/a.txt", "a"))
            const look = createTemporaryObject(quickLookComponent, root)

            look.preview(home + "/notes.txt", false)
            tryCompare(look, "kind", "text", 30000)
            verify(look.shown)
            compare(look.currentPath, home + "/notes.txt")
            compare(look.text, "line one\nline two\n")

            look.preview(home + "/folder", false)
            tryCompare(look, "kind", "folder", 30000)
            compare(look.entries, ["a.txt", "b.txt"])

            // Protected or gone: the item is forgotten, the window is left alone.
            look.preview(home + "/notes.txt", true)
            compare(look.currentPath, "")
            verify(look.shown)
            verify(!look.canPreview(home + "/notes.txt", true))
            look.preview(home + "/folder", false)
            tryCompare(look, "currentPath", home + "/folder", 30000)
            look.preview(home + "/gone.txt", false)
            tryCompare(look, "currentPath", "", 30000)
            verify(look.shown)
            verify(look.canPreview(home + "/folder", false))
        }

        function test_thumbnailsDecodePicturesAndKeepTheSymbolOtherwise() {
            const home = kitTestSupport.makeTempHome()
            verify(kitTestSupport.writeImage(home + "/photo.PNG", 400, 200))
            verify(kitTestSupport.writeFile(home + "/fake.png", "not a picture"))
            verify(kitTestSupport.writeFile(home + "/readme.txt", "text"))

            const photo = createTemporaryObject(thumbnailComponent, root, { path: home + "/photo.PNG" })
            const picture = photo.children[1]
            tryCompare(picture, "status", Image.Ready, 30000)
            // Decoded at the requested size, not the file's.
            verify(picture.implicitWidth <= 72 && picture.implicitWidth > 0, "width " + picture.implicitWidth)

            // Any name reaches the decoder unchanged.
            const oddName = home + "/照片 100%25 #1?.png"
            verify(kitTestSupport.writeImage(oddName, 50, 40))
            const odd = createTemporaryObject(thumbnailComponent, root, { path: oddName })
            tryCompare(odd.children[1], "status", Image.Ready, 30000)

            const fake = createTemporaryObject(thumbnailComponent, root, { path: home + "/fake.png" })
            tryCompare(fake.children[1], "status", Image.Error, 30000)
            verify(fake.children[0].visible)

            const text = createTemporaryObject(thumbnailComponent, root, { path: home + "/readme.txt" })
            compare(text.children[1].source.toString(), "")
            compare(text.children[0].symbol, "doc.text")
            const folder = createTemporaryObject(thumbnailComponent, root, { path: home, isDirectory: true })
            compare(folder.children[0].symbol, "folder")
            compare(folder.children[1].source.toString(), "")
        }

        function test_backgroundIsDownsampledAndALateDecodeIsDropped() {
            const home = kitTestSupport.makeTempHome()
            verify(kitTestSupport.writeImage(home + "/big.png", 6000, 1000))
            verify(kitTestSupport.writeImage(home + "/small.png", 300, 200))
            const background = createTemporaryObject(backgroundComponent, root)
            background.source = "file://" + home + "/big.png"
            tryVerify(() => background.loaded, 30000)
            verify(background.decodedSize.width < 6000, "decoded " + background.decodedSize.width)
            verify(Math.abs(background.decodedSize.width / background.decodedSize.height - 6) < 0.05)

            // Start the big decode again, then switch at once: only the newer picture lands.
            background.revision = 1
            background.source = "file://" + home + "/small.png"
            tryVerify(() => background.loaded && background.decodedSize.width === 300, 30000)
            wait(300)
            compare(background.decodedSize.width, 300)

            background.source = "file://" + home + "/missing.png"
            tryVerify(() => !background.loaded, 30000)
        }

        function test_actionButtonsPreviewWithTheProtectionFlag() {
            const home = kitTestSupport.makeTempHome()
            verify(kitTestSupport.writeFile(home + "/a.txt", "a"))
            const buttons = createTemporaryObject(actionButtonsComponent, root, { path: home + "/a.txt", isProtected: true })
            waitForRendering(buttons)
            mouseClick(buttons.children[0])
            compare(buttons.quickLook.currentPath, "")
            buttons.isProtected = false
            mouseClick(buttons.children[0])
            tryCompare(buttons.quickLook, "currentPath", home + "/a.txt", 30000)
            buttons.canPreview = false
            verify(!buttons.children[0].visible)
            verify(buttons.children[1].visible)
        }

        function test_flowLayoutWrapsChildren() {
            const flow = createTemporaryObject(flowComponent, root)
            waitForRendering(flow)
            compare(flow.children[1].x, 96)
            compare(flow.children[1].y, 0)
            compare(flow.children[2].x, 0)
            compare(flow.children[2].y, 36)
            compare(flow.implicitHeight, 61)
            flow.width = 300
            waitForRendering(flow)
            compare(flow.children[2].y, 0)
            compare(flow.implicitHeight, 30)
        }
    }
}
