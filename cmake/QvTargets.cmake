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
  set_tests_properties(exports.${target} PROPERTIES RESOURCE_GROUPS cpu:1)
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
  # The header asks for the options of QV_PCH_OPTIONS (cmake/QvOptions.cmake).
  if(TARGET qv_test_pch)
    target_precompile_headers(${exe} REUSE_FROM qv_test_pch)
    target_compile_options(${exe} PRIVATE ${QV_PCH_OPTIONS})
  endif()
  target_compile_definitions(${exe} PRIVATE
    QV_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data" QV_BIN_DIR="${QV_OUTPUT_DIR}")
  set_target_properties(${exe} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  # A test program runs all its cases in one process (a process costs more
  # than most cases, ten times as much under the sanitizers), unless its
  # folder sets QV_TESTS_APART because its cases change process-wide state:
  # then each case runs in a process of its own.
  if(NOT QV_TESTS_APART)
    add_test(NAME ${exe} COMMAND ${exe})
    set_tests_properties(${exe} PROPERTIES TIMEOUT 1200 RESOURCE_GROUPS cpu:1)
  else()
    gtest_discover_tests(${exe} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
                         PROPERTIES TIMEOUT 300 RESOURCE_GROUPS cpu:1)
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
  if(TARGET qv_bench_pch)
    target_precompile_headers(${exe} REUSE_FROM qv_bench_pch)
    target_compile_options(${exe} PRIVATE ${QV_PCH_OPTIONS})
  endif()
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
    # One replay main for all of them, compiled once.
    if(NOT TARGET qv_fuzz_replay_main)
      add_library(qv_fuzz_replay_main STATIC ${QV_SOURCE_ROOT}/tests/fuzz/replay_main.cpp)
    endif()
    target_link_libraries(${exe} PRIVATE qv_fuzz_replay_main)
    set(replay ${exe} ${corpus})
  endif()
  if(QV_BUILD_TESTS)
    add_test(NAME fuzz_replay.${name} COMMAND ${replay})
    set_tests_properties(fuzz_replay.${name} PROPERTIES RESOURCE_GROUPS cpu:1)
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

# qv_precompile_program_headers()
# Nine tenths of what a unit of the program parses are the standard headers,
# and the same dozen of them come back in nearly every unit. They are parsed
# once, into a precompiled header that every library of the program shares;
# its donor is a library too (-fPIC) and defines nothing. Programs (-fPIE) parse the
# headers themselves, and QV_PCH_OPTIONS (cmake/QvOptions.cmake) hold for the
# header's users. QV_PCH=OFF builds without it, which shows a unit that
# forgets an include of its own.
set(QV_PROGRAM_PCH_HEADERS algorithm cmath cstdint cstdlib cstring map memory mutex new string
    string_view unordered_map vector)
function(qv_precompile_program_headers)
  if(NOT QV_PCH)
    return()
  endif()
  set(headers "")
  foreach(header IN LISTS QV_PROGRAM_PCH_HEADERS)
    list(APPEND headers "$<$<COMPILE_LANGUAGE:CXX>:<${header}$<ANGLE-R>>")
  endforeach()
  set(donor ${CMAKE_BINARY_DIR}/pch/program_pch.cpp)
  file(CONFIGURE OUTPUT ${donor} CONTENT "// The donor of the program's precompiled header: it defines nothing.\n")
  add_library(qv_program_pch STATIC ${donor})
  target_compile_options(qv_program_pch PRIVATE ${QV_PCH_OPTIONS})
  target_precompile_headers(qv_program_pch PRIVATE ${headers})
  get_property(targets GLOBAL PROPERTY QV_LAYER_TARGETS)
  foreach(layer_target IN LISTS targets)
    set(target ${layer_target})
    if(TARGET ${layer_target}_objects)
      set(target ${layer_target}_objects)
    endif()
    if(NOT TARGET ${target})
      continue()
    endif()
    get_target_property(type ${target} TYPE)
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.cpp$")
    if(sources AND type MATCHES "^(STATIC_LIBRARY|OBJECT_LIBRARY|SHARED_LIBRARY)$")
      target_compile_options(${target} PRIVATE ${QV_PCH_OPTIONS})
      target_precompile_headers(${target} REUSE_FROM qv_program_pch)
    endif()
  endforeach()
endfunction()
