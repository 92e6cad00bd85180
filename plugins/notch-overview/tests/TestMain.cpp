#include <QGuiApplication>

#include <gtest/gtest.h>

// The tray icon is drawn with fonts (a gui application, offscreen under ctest); the status
// subscriptions end on the main thread's event loop.
int main(int argc, char** argv) {
    // Listing the tests (at build time) runs without the test environment: never a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
