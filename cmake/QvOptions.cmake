# Compiler settings shared by every target.

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_C_STANDARD 11)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

# Rebuilds of the three configurations (and of several work trees) share
# their objects when ccache is there; paths below the tree are kept relative.
# The sloppiness lets ccache keep the objects compiled with the tests'
# precompiled header: it then hashes the header's inputs instead.
find_program(QV_CCACHE ccache)
if(QV_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(qv_ccache_launcher ${CMAKE_COMMAND} -E env
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime ${QV_CCACHE})
  set(CMAKE_C_COMPILER_LAUNCHER ${qv_ccache_launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${qv_ccache_launcher})
endif()

# gold links the test programs in a third of the time of the default linker.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=gold QV_HAVE_GOLD)
if(QV_HAVE_GOLD)
  add_link_options(-fuse-ld=gold)
endif()

if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
  set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "Build type" FORCE)
endif()

option(QV_BUILD_TESTS "Build the test executables" ON)
option(QV_BUILD_BENCH "Build the benchmark programs" ON)
option(QV_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(QV_FUZZ "Build the fuzz targets with libFuzzer (needs clang)" OFF)
option(QV_WERROR "Treat warnings as errors" OFF)
option(QV_TEST_PCH "Precompile the headers that every test program reads" ON)
option(QV_PCH "Precompile the standard headers that the program's units read" ON)
# What a unit that reads a precompiled header is compiled with (the tests'
# and the program's, cmake/QvTargets.cmake). A header is valid only where the
# macros it saw are the same: every such unit is compiled with -pthread
# (which defines _REENTRANT), as those that use the display host are anyway.
# GCC 12 forgets that the standard library's code read from a precompiled
# header is a system header's, and reports its own false bounds warnings in
# std::string's inlined copies (none without the header; clang's tree keeps
# these warnings).
set(QV_PCH_OPTIONS -pthread $<$<CXX_COMPILER_ID:GNU>:-Wno-array-bounds>
    $<$<CXX_COMPILER_ID:GNU>:-Wno-stringop-overflow> $<$<CXX_COMPILER_ID:GNU>:-Wno-stringop-overread>)
option(QV_TIME_STEPS "Log the time of every compile and link step (scripts/ci-phases reads it)" OFF)

if(QV_TIME_STEPS)
  set(qv_step_log ${CMAKE_BINARY_DIR}/step-times.tsv)
  set_property(GLOBAL PROPERTY RULE_LAUNCH_COMPILE "${CMAKE_CURRENT_LIST_DIR}/../scripts/time-step ${qv_step_log} compile")
  set_property(GLOBAL PROPERTY RULE_LAUNCH_LINK "${CMAKE_CURRENT_LIST_DIR}/../scripts/time-step ${qv_step_log} link")
endif()

# Symbols are hidden unless a header marks them for export.
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_C_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)

# The numeric code prescribes its literals and the order of evaluation:
# no contraction into fused multiply-adds, no fast-math, no host tuning.
add_compile_options(-Wall -Wextra -ffp-contract=off -fno-fast-math)
if(QV_WERROR)
  add_compile_options(-Werror)
endif()

if(QV_SANITIZE OR QV_FUZZ)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(QV_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "QV_FUZZ needs clang (CXX=clang++)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# Programs, shared libraries and language bundles share one folder, so that
# the program finds its libraries and resources beside itself.
set(QV_OUTPUT_DIR ${CMAKE_BINARY_DIR}/bin)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${QV_OUTPUT_DIR})
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${QV_OUTPUT_DIR})
set(CMAKE_BUILD_RPATH "$ORIGIN")
set(CMAKE_INSTALL_RPATH "$ORIGIN")

find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(ZLIB REQUIRED)
find_package(Boost 1.74 REQUIRED)
pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET minizip)
# Office Open XML packages of the platform layer and the web-browser
# control's document model.
pkg_check_modules(LIBXML2 REQUIRED IMPORTED_TARGET libxml-2.0)
pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-uc icu-i18n)
# Drawing and text of the platform layer; printer queues through CUPS.
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo cairo-pdf cairo-png)
pkg_check_modules(PANGO REQUIRED IMPORTED_TARGET pangocairo pangoft2)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
find_package(Cups REQUIRED)
# Image codecs of the platform layer.
pkg_check_modules(IMAGE_CODECS REQUIRED IMPORTED_TARGET libpng libjpeg libtiff-4)
find_package(GIF REQUIRED)
# SPSS system files of the platform layer (no pkg-config file in Debian).
find_path(READSTAT_INCLUDE_DIR readstat.h REQUIRED)
find_library(READSTAT_LIBRARY readstat REQUIRED)
add_library(Readstat::Readstat UNKNOWN IMPORTED)
set_target_properties(Readstat::Readstat PROPERTIES IMPORTED_LOCATION ${READSTAT_LIBRARY}
                      INTERFACE_INCLUDE_DIRECTORIES ${READSTAT_INCLUDE_DIR})
# The display host: GTK 3 on its X11 backend.
pkg_check_modules(GTK REQUIRED IMPORTED_TARGET gtk+-3.0 x11)
# The web-browser control's engine on the display host.
pkg_check_modules(WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.1)
# Its printed pages, drawn into the layer's print jobs.
pkg_check_modules(POPPLER REQUIRED IMPORTED_TARGET poppler-glib)
if(QV_BUILD_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
if(QV_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
