# The notch panel's drawing rules (Qt-free): geometry, colours and texts of the strip and the
# expanded panel, with their tests. Included by this folder's CMakeLists.txt.
add_library(SorviNotchOverviewVisuals STATIC
  ${CMAKE_CURRENT_LIST_DIR}/NotchGeometry.cpp ${CMAKE_CURRENT_LIST_DIR}/NotchGeometry.h
  ${CMAKE_CURRENT_LIST_DIR}/NotchVisualTexts.cpp ${CMAKE_CURRENT_LIST_DIR}/NotchVisualTexts.h)
add_library(Sorvi::NotchOverviewVisuals ALIAS SorviNotchOverviewVisuals)
target_include_directories(SorviNotchOverviewVisuals PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(SorviNotchOverviewVisuals PUBLIC SorviKitRules SorviCoreScanModel PRIVATE fmt::fmt sorvi_warnings)
sorvi_add_test(NAME SorviNotchOverviewVisuals_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/NotchVisualsTests.cpp
  LIBS SorviNotchOverviewVisuals)
