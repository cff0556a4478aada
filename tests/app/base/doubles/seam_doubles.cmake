# Stand-ins for what the base services call but later modules provide (the
# interface strings of the language libraries, the support library's day and
# month names). Linked as objects, so the link order does not matter.
if(NOT TARGET qv_base_doubles)
  add_library(qv_base_doubles OBJECT ${CMAKE_CURRENT_LIST_DIR}/seam_doubles.cpp)
  target_link_libraries(qv_base_doubles PUBLIC qv_base)
  target_include_directories(qv_base_doubles PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
endif()
