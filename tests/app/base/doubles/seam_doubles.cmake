# Stand-ins for what the base services take from later modules: the
# interface strings come from a small test bundle that the doubles hand to
# LoadUiString, and the support library's day and month names are replaced
# by English and German ones. Linked as objects, so the link order does not
# matter.
if(NOT TARGET qv_base_doubles)
  set(strings ${QV_OUTPUT_DIR}/tests/base_test_strings64.dll)
  add_custom_command(OUTPUT ${strings}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${QV_OUTPUT_DIR}/tests
    COMMAND qvrc ${CMAKE_CURRENT_LIST_DIR}/test_strings.rc ${strings}
    DEPENDS qvrc ${CMAKE_CURRENT_LIST_DIR}/test_strings.rc
    COMMENT "Compiling resources test_strings.rc" VERBATIM)
  add_custom_target(qv_base_test_strings DEPENDS ${strings})
  add_library(qv_base_doubles OBJECT ${CMAKE_CURRENT_LIST_DIR}/seam_doubles.cpp)
  add_dependencies(qv_base_doubles qv_base_test_strings)
  target_link_libraries(qv_base_doubles PUBLIC qv_base)
  target_include_directories(qv_base_doubles PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
  target_compile_definitions(qv_base_doubles PRIVATE QV_BASE_TEST_STRINGS="${strings}")
endif()
