# Helpers that give every folder of the tree the same shape of targets.

set(QV_SOURCE_ROOT ${CMAKE_CURRENT_LIST_DIR}/..)

# qv_folder_library(<target> [LINKS <targets>...])
# The library of one subsystem folder: every .cpp in the current folder. A
# folder without sources yet is declared as an interface target, so that the
# folders above can already name it; it carries no code.
function(qv_folder_library target)
  cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${QV_SOURCE_ROOT})
    target_link_libraries(${target} PUBLIC ${ARG_LINKS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${QV_SOURCE_ROOT})
    target_link_libraries(${target} INTERFACE ${ARG_LINKS})
  endif()
endfunction()

# qv_shared_library(<target> SOURCES <files>... [EXPORTS <version script>]
#                   [LINKS <targets>...])
# A deliverable shared library. Its code is compiled once into
# <target>_objects; <target> is the shared library (exporting only what the
# version script lists, when one is given) and <target>_internal a static
# archive of the same code for tests of internals and fuzz targets.
function(qv_shared_library target)
  cmake_parse_arguments(ARG "" "EXPORTS" "SOURCES;LINKS" ${ARGN})
  if(NOT ARG_SOURCES)
    # Declared for the targets that will link it; it has no code yet.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${QV_SOURCE_ROOT})
    message(STATUS "${target}: no sources yet")
    return()
  endif()
  add_library(${target}_objects OBJECT ${ARG_SOURCES})
  target_include_directories(${target}_objects PUBLIC ${QV_SOURCE_ROOT})
  target_link_libraries(${target}_objects PUBLIC ${ARG_LINKS})
  target_compile_definitions(${target}_objects PRIVATE QV_BUILDING_${target})

  add_library(${target} SHARED $<TARGET_OBJECTS:${target}_objects>)
  target_include_directories(${target} PUBLIC ${QV_SOURCE_ROOT})
  target_link_libraries(${target} PUBLIC ${ARG_LINKS})
  # Under clang's fuzzing build the sanitizer runtime lives in the program,
  # so a shared library cannot resolve it at its own link.
  if(NOT QV_FUZZ)
    target_link_options(${target} PRIVATE -Wl,--no-undefined)
  endif()
  if(ARG_EXPORTS)
    set(map ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_EXPORTS})
    target_link_options(${target} PRIVATE -Wl,--version-script=${map})
    set_target_properties(${target} PROPERTIES LINK_DEPENDS ${map})
    set_property(TARGET ${target} PROPERTY QV_EXPORT_MAP ${map})
  endif()

  add_library(${target}_internal STATIC $<TARGET_OBJECTS:${target}_objects>)
  target_include_directories(${target}_internal PUBLIC ${QV_SOURCE_ROOT})
  target_link_libraries(${target}_internal PUBLIC ${ARG_LINKS})
endfunction()

# qv_check_exports(<shared target> [REQUIRED <list file>])
# A test that reads the dynamic symbol table of the library: every defined
# symbol must be named in its version script, and every name of the version
# script (or of the REQUIRED list, while not all of them exist yet) must be
# defined.
function(qv_check_exports target)
  cmake_parse_arguments(ARG "" "REQUIRED" "" ${ARGN})
  if(NOT QV_BUILD_TESTS)
    return()
  endif()
  get_target_property(map ${target} QV_EXPORT_MAP)
  set(required ${map})
  if(ARG_REQUIRED)
    set(required ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_REQUIRED})
  endif()
  add_test(NAME exports.${target}
           COMMAND ${CMAKE_COMMAND} -DLIBRARY=$<TARGET_FILE:${target}>
                   -DMAP=${map} -DREQUIRED=${required}
                   -P ${QV_SOURCE_ROOT}/cmake/CheckExports.cmake)
endfunction()

# qv_test_executable(<executable> SOURCES <files>... [LIBS <targets>...])
# Every test process has a fresh configuration folder (see
# tests/common/test_main.cpp).
function(qv_test_executable exe)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${exe} ${ARG_SOURCES})
  target_link_libraries(${exe} PRIVATE qv_test_main ${ARG_LIBS} GTest::gtest GTest::gmock)
  # GoogleTest and the standard headers are parsed once for all test
  # programs (see tests/CMakeLists.txt), not once per test file.
  # The header is valid only where the macros it saw are the same: every
  # test program is compiled with -pthread (which defines _REENTRANT), as
  # those that link the display host are anyway. GCC 12 forgets that the
  # standard library's code read from a precompiled header is a system
  # header's, and reports its own false bounds warnings in std::string's
  # inlined copies (none without the header; clang's tree keeps them).
  if(TARGET qv_test_pch)
    target_precompile_headers(${exe} REUSE_FROM qv_test_pch)
    target_compile_options(${exe} PRIVATE -pthread ${QV_TEST_PCH_OPTIONS})
  endif()
  # Line tables are all a failing test needs to be found (gdb's backtrace
  # names file and line); full debug information is kept for the program's
  # own libraries.
  target_compile_options(${exe} PRIVATE ${QV_TEST_DEBUG_OPTIONS})
  target_compile_definitions(${exe} PRIVATE
    QV_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data" QV_BIN_DIR="${QV_OUTPUT_DIR}")
  set_target_properties(${exe} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  # A test program runs all its cases in one process (a process costs more
  # than most cases, ten times as much under the sanitizers), unless its
  # folder sets QV_TESTS_APART because its cases change process-wide state:
  # then each case runs in a process of its own.
  if(NOT QV_TESTS_APART)
    add_test(NAME ${exe} COMMAND ${exe})
    set_tests_properties(${exe} PROPERTIES TIMEOUT 1200)
  else()
    gtest_discover_tests(${exe} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
                         PROPERTIES TIMEOUT 300)
  endif()
endfunction()

# qv_test_folder(<executable> [LIBS <targets>...] [INTERNAL_LIBS <targets>...])
# The tests of one folder: every *_test.cpp becomes part of <executable>,
# which tests through the exports; every *_internal_test.cpp part of
# <executable>_internal, which links the library's internals.
function(qv_test_folder exe)
  cmake_parse_arguments(ARG "" "" "LIBS;INTERNAL_LIBS" ${ARGN})
  file(GLOB all CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  file(GLOB internal CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_internal_test.cpp)
  set(external ${all})
  if(internal)
    list(REMOVE_ITEM external ${internal})
    qv_test_executable(${exe}_internal SOURCES ${internal} LIBS ${ARG_INTERNAL_LIBS})
  endif()
  if(external)
    qv_test_executable(${exe} SOURCES ${external} LIBS ${ARG_LIBS})
  endif()
endfunction()

# qv_bench(<executable> SOURCES <files>... [LIBS <targets>...])
function(qv_bench exe)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${exe} ${ARG_SOURCES})
  target_link_libraries(${exe} PRIVATE ${ARG_LIBS} benchmark::benchmark_main)
  set_target_properties(${exe} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()

# qv_fuzz_target(<name> SOURCE <file> [LIBS <targets>...])
# With QV_FUZZ a libFuzzer program; otherwise a program that replays the seed
# corpus tests/fuzz/corpus/<name>/, run by CTest.
function(qv_fuzz_target name)
  cmake_parse_arguments(ARG "" "SOURCE" "LIBS" ${ARGN})
  set(exe fuzz_${name})
  set(corpus ${QV_SOURCE_ROOT}/tests/fuzz/corpus/${name})
  add_executable(${exe} ${ARG_SOURCE})
  target_link_libraries(${exe} PRIVATE ${ARG_LIBS})
  set_target_properties(${exe} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  if(NOT TARGET fuzz)
    add_custom_target(fuzz)
  endif()
  add_dependencies(fuzz ${exe})
  if(QV_FUZZ)
    target_link_options(${exe} PRIVATE -fsanitize=fuzzer)
    # libFuzzer replays the seeds once and stops.
    set(replay ${exe} -runs=0 ${corpus})
  else()
    target_sources(${exe} PRIVATE ${QV_SOURCE_ROOT}/tests/fuzz/replay_main.cpp)
    set(replay ${exe} ${corpus})
  endif()
  if(QV_BUILD_TESTS)
    add_test(NAME fuzz_replay.${name} COMMAND ${replay})
  endif()
endfunction()

# qv_subdirectories()
# Adds every direct subfolder of the current folder that has a CMakeLists.txt.
macro(qv_subdirectories)
  file(GLOB _qv_children LIST_DIRECTORIES true CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT _qv_children)
  foreach(_qv_child IN LISTS _qv_children)
    if(IS_DIRECTORY ${_qv_child} AND EXISTS ${_qv_child}/CMakeLists.txt)
      add_subdirectory(${_qv_child})
    endif()
  endforeach()
endmacro()

# qv_test_strings(<test executable> SCRIPT <file.rc> OUTPUT <bundle name>
#                 DEFINE <macro>)
# Compiles a test's own resource script into a bundle beside the tests and
# tells the test executable its path through the macro.
function(qv_test_strings exe)
  cmake_parse_arguments(ARG "" "SCRIPT;OUTPUT;DEFINE" "" ${ARGN})
  set(output ${QV_OUTPUT_DIR}/tests/${ARG_OUTPUT})
  set(script ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_SCRIPT})
  file(GLOB ids CONFIGURE_DEPENDS ${QV_SOURCE_ROOT}/lang/*_ids.h)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${QV_OUTPUT_DIR}/tests
    COMMAND qvrc ${script} ${output} -I ${QV_SOURCE_ROOT}
    DEPENDS qvrc ${script} ${ids}
    COMMENT "Compiling resources ${ARG_SCRIPT}" VERBATIM)
  add_custom_target(${exe}_${ARG_DEFINE} DEPENDS ${output})
  add_dependencies(${exe} ${exe}_${ARG_DEFINE})
  target_compile_definitions(${exe} PRIVATE ${ARG_DEFINE}="${output}")
endfunction()
