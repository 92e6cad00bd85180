# Every dependency comes from a Debian package (scripts/setup.sh installs them).
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
find_package(CURL REQUIRED)
find_package(fmt REQUIRED)
find_package(nlohmann_json 3.10 REQUIRED)
find_package(ICU REQUIRED COMPONENTS uc i18n)
pkg_check_modules(PLIST REQUIRED IMPORTED_TARGET libplist-2.0)
pkg_check_modules(LIBARCHIVE REQUIRED IMPORTED_TARGET libarchive)
pkg_check_modules(GLIB REQUIRED IMPORTED_TARGET glib-2.0)

find_path(SORVI_DATE_INCLUDE_DIR date/date.h)
if(NOT SORVI_DATE_INCLUDE_DIR)
  message(FATAL_ERROR "date/date.h not found: install libhowardhinnant-date-dev (scripts/setup.sh)")
endif()
add_library(sorvi_date INTERFACE)
target_include_directories(sorvi_date SYSTEM INTERFACE ${SORVI_DATE_INCLUDE_DIR})

if(SORVI_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(SORVI_BUILD_BENCH)
  find_package(benchmark QUIET)
  if(NOT benchmark_FOUND)
    message(STATUS "Google Benchmark not found: benchmarks are skipped")
    set(SORVI_BUILD_BENCH OFF)
  endif()
endif()

# Qt's test library hands every target that links it that target's source and build folders as
# macros (for QFINDTESTDATA, which no test here uses). A full path on a compile line keeps the
# target's units out of the compiler cache of every other clone, so the library is found here
# once for every folder and left with its own macro only.
if(SORVI_BUILD_TESTS)
  find_package(Qt6 QUIET COMPONENTS Test)
  if(TARGET Qt6::Test)
    set_property(TARGET Qt6::Test PROPERTY INTERFACE_COMPILE_DEFINITIONS QT_TESTLIB_LIB)
  endif()
endif()
