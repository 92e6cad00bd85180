# The notch panel's drawings: their Qt-free rules (geometry, colours and texts) with their tests,
# the QML helper that hands them to the views of Sorvi.NotchOverview, the views' Qt Quick tests
# and the tool that renders the panel. Included by this folder's CMakeLists.txt after the feature.
add_library(SorviNotchOverviewVisuals STATIC
  ${CMAKE_CURRENT_LIST_DIR}/NotchGeometry.cpp ${CMAKE_CURRENT_LIST_DIR}/NotchGeometry.h
  ${CMAKE_CURRENT_LIST_DIR}/NotchVisualTexts.cpp ${CMAKE_CURRENT_LIST_DIR}/NotchVisualTexts.h)
add_library(Sorvi::NotchOverviewVisuals ALIAS SorviNotchOverviewVisuals)
target_include_directories(SorviNotchOverviewVisuals PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(SorviNotchOverviewVisuals PUBLIC SorviKitRules SorviCoreScanModel PRIVATE fmt::fmt sorvi_warnings)
sorvi_add_test(NAME SorviNotchOverviewVisuals_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/NotchVisualsTests.cpp
  LIBS SorviNotchOverviewVisuals)

if(NOT TARGET SorviNotchOverviewQml)
  return()
endif()
find_package(Qt6 REQUIRED COMPONENTS Quick)
target_sources(SorviNotchOverviewQml PRIVATE ${CMAKE_CURRENT_LIST_DIR}/qml/NotchDrawing.cpp
                                             ${CMAKE_CURRENT_LIST_DIR}/qml/NotchDrawing.h)
target_link_libraries(SorviNotchOverviewQml PRIVATE SorviNotchOverviewVisuals)

# The views over the real coordinator (in-memory services and desktop doubles), offscreen.
if(SORVI_BUILD_TESTS)
  find_package(Qt6 REQUIRED COMPONENTS QuickTest)
  sorvi_quick_test_suite(NAME NotchViews SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/views/NotchViewsQuickTestMain.cpp
    LIBS SorviNotchOverview SorviNotchOverviewQml SorviNotchOverviewQmlplugin SorviKit SorviKitplugin Qt6::QuickTest
    Qt6::Quick Qt6::Gui sorvi_warnings)
  add_test(NAME SorviNotchViews_qmltests COMMAND SorviQuickTests --suite NotchViews -input ${CMAKE_CURRENT_LIST_DIR}/tests/views)
  set_tests_properties(SorviNotchViews_qmltests PROPERTIES TIMEOUT ${SORVI_TEST_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_QUICK_BACKEND=software;QT_QUICK_CONTROLS_STYLE=Basic;XDG_CONFIG_HOME=${PROJECT_BINARY_DIR}/test-no-config")
endif()

sorvi_add_snapshot_tool(NAME sorvi-notch-views-snapshot SOURCES ${CMAKE_CURRENT_LIST_DIR}/tools/NotchViewsSnapshot.cpp
  LIBS SorviNotchOverview SorviNotchOverviewQml SorviNotchOverviewQmlplugin SorviKit SorviKitplugin SorviPageSnapshot
       Qt6::Quick Qt6::Gui)
