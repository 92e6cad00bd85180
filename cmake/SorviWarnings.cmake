# Warnings and sanitizers live on interface targets that every module links.
add_library(sorvi_warnings INTERFACE)
target_compile_options(sorvi_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align -Woverloaded-virtual
  -Wimplicit-fallthrough -Wformat=2 -Wundef)
if(SORVI_WERROR)
  target_compile_options(sorvi_warnings INTERFACE -Werror)
endif()

if(SORVI_SANITIZE)
  string(REPLACE "," ";" _sorvi_sanitizers "${SORVI_SANITIZE}")
  foreach(_s IN LISTS _sorvi_sanitizers)
    target_compile_options(sorvi_warnings INTERFACE -fsanitize=${_s} -fno-omit-frame-pointer)
    target_link_options(sorvi_warnings INTERFACE -fsanitize=${_s})
  endforeach()
endif()

# sorvi_add_test(NAME target SOURCES ... LIBS ...): one test executable per module.
function(sorvi_add_test)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;LIBS" ${ARGN})
  if(NOT SORVI_BUILD_TESTS)
    return()
  endif()
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBS} sorvi_test_support GTest::gtest GTest::gmock GTest::gtest_main sorvi_warnings)
  gtest_discover_tests(${ARG_NAME} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()
