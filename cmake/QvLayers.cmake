# The floors of the program: every library target of the tree, the floor it
# stands on and why. A target links only targets on a lower floor, and
# includes only its own headers and those of the targets it links (directly
# or through others); targets on one floor know nothing of each other. A
# call that would go upward is a seam: an interface declared below and
# filled from above at start-up, so its include goes downward like any
# other. Includes that go upward all the same are listed at the end, each
# with its reason.
#
# scripts/check-layers checks every include of every source and header of
# these targets at each build (target qv_check_layers) and names file, line
# and rule of each fault. The README's folder table mirrors this one; the
# check compares the two.
#
# A new target gets its row here (the build fails until it has one; the
# setup tools get theirs when they have code). A header belongs to the
# target that names it under HEADERS, else to the target that compiles the
# .cpp of its name, else to the target that names its folder under HEADERS,
# else to the one target of its folder; a header that none of these gives a
# home fails the check.

find_package(Python3 REQUIRED COMPONENTS Interpreter)

# qv_layer(<target> <floor> <why> [HEADERS <paths>...] [NO_TARGET])
function(qv_layer target floor why)
  cmake_parse_arguments(ARG "NO_TARGET" "" "HEADERS" ${ARGN})
  set_property(GLOBAL APPEND PROPERTY QV_LAYER_TARGETS ${target})
  set_property(GLOBAL PROPERTY QV_LAYER_FLOOR_${target} ${floor})
  set_property(GLOBAL PROPERTY QV_LAYER_WHY_${target} "${why}")
  set_property(GLOBAL PROPERTY QV_LAYER_HEADERS_${target} "${ARG_HEADERS}")
  set_property(GLOBAL PROPERTY QV_LAYER_NO_TARGET_${target} ${ARG_NO_TARGET})
endfunction()

# qv_layer_seam(<file> <included header> <why>)
function(qv_layer_seam file header why)
  set_property(GLOBAL APPEND PROPERTY QV_LAYER_SEAMS "${file}\t${header}")
endfunction()

#         target                      floor  why
qv_layer(lang                          0 "the ids shared by the resource scripts and the code: numbers only"
         HEADERS lang NO_TARGET)
qv_layer(qvmath64                      0 "the numeric library: links nothing of ours, not even the platform"
         HEADERS mathlib)
qv_layer(qvplatform                    0 "the layer that stands in for the system's interfaces"
         HEADERS platform)
qv_layer(qvplatform_main               1 "the process entry of the layer's programs: main() calls wWinMain")
qv_layer(qvrc                          1 "the resource-script compiler the build runs on lang/")
qv_layer(zip_package                   1 "the build's packer of the slide template under lang/, over minizip")
qv_layer(qvsupport64                   1 "the support library: files, registry, compound storage, writers over the platform"
         HEADERS support)
qv_layer(qvtext64                      1 "the Unicode text library over ICU and the platform"
         HEADERS textlib)
qv_layer(qv_base                       2 "the program's general services over the three libraries")
qv_layer(qv_formula_maths              2 "maths error state, random numbers, checked maths: only the numeric library and the platform")
qv_layer(qv_matrix                     3 "the matrix engine over the checked maths and the base services")
qv_layer(qv_probability                3 "probability and mean kernels and P-value texts the formula language shares with the procedures")
qv_layer(qv_statsupport_arrays         3 "real arrays and percentiles the formula aggregates use")
qv_layer(qv_formula                    4 "the built-in scalar functions of the formula language")
qv_layer(qv_statsupport_tables         4 "the constant tables of the statistics over the t table of the probability functions")
qv_layer(qv_studentized_range          5 "studentized range and Kolmogorov-Smirnov probabilities over the constant tables")
qv_layer(qv_formula_compiler           5 "the expression compiler and the model-parameter table it fills"
         HEADERS app/formula/formula_code.h)
qv_layer(qv_formula_machine            6 "the formula machine: evaluates compiled code, matrices as values"
         HEADERS app/formula/machine_services.h)
qv_layer(qv_formula_functions          7 "the families of built-in functions the machine calls")
qv_layer(qv_worksheet                  8 "the worksheet store and its formulas")
qv_layer(qv_document                   9 "the open document over the worksheet")
qv_layer(qv_statsupport               10 "work vectors and statistics support over the document")
qv_layer(qv_io                        10 "readers and writers of foreign files into the document")
qv_layer(qv_framework                 11 "dialogs, reports and saved analyses of the procedures")
qv_layer(qv_graphs                    12 "the graph framework over the procedure framework")
qv_layer(qv_procedures_common         13 "what two or more procedure families call: summary record, means, ranks, regression, normality, ANOVA and outlier tables")
qv_layer(qv_descriptive               14 "the descriptive statistics and basic tests")
qv_layer(qv_distplots                 14 "the distribution plots and method comparison")
qv_layer(qv_anova                     14 "the reference intervals, ANOVA and frequency tables")
qv_layer(qv_regression                14 "the regression and survival models")
qv_layer(qv_roctables                 14 "the ROC curves, tables and reliability tests")
qv_layer(qv_statgraphs                14 "the statistical graphs")
qv_layer(qv_comparisons               14 "the meta-analysis, comparison tables and nonlinear regression")
qv_layer(qv_calculators               14 "the calculator procedures")
qv_layer(qv_procedures                15 "gathers the procedure folders for the layers above")
qv_layer(qv_script                    16 "the script language: runs procedures and reads files")
qv_layer(qv_shell                     17 "the frame, start-up and the one place that fills the seams"
         HEADERS app/shell)
qv_layer(quorvel                      18 "the program")
qv_layer(make_sample_document         18 "the build's writer of the sample documents, over the program's own writer")
qv_layer(make_rank_sum_table           0 "the build's counter of the exact rank-sum table: the standard library only")
qv_layer(qv_netclient                  3 "the workstation configurator's modules over the base services")
qv_layer(qvnetclient                   4 "the workstation configurator")
qv_layer(qv_englishui                  3 "the language reset over the base services' settings")
qv_layer(qvenglishui                   4 "the language reset")

# Includes that go upward all the same, each as
#   qv_layer_seam(<file> <header it includes> "why")
# None today: every seam of the program is declared on the floor that calls
# it and filled from above, so its includes all go downward. The check
# fails on a listed seam that is no longer needed.

# qv_check_layers()
# Called once at the end of the top CMakeLists.txt, when every target is
# defined: writes the manifest the check reads and adds the check to the
# build.
function(qv_check_layers)
  cmake_path(SET root NORMALIZE "${QV_SOURCE_ROOT}")
  string(REGEX REPLACE "/$" "" root "${root}")
  get_property(names GLOBAL PROPERTY QV_LAYER_TARGETS)
  set(manifest "root\t${root}\nincdir\tplatform/include\nreadme\tREADME.md\n")
  set(depends "")
  foreach(name IN LISTS names)
    get_property(floor GLOBAL PROPERTY QV_LAYER_FLOOR_${name})
    get_property(why GLOBAL PROPERTY QV_LAYER_WHY_${name})
    get_property(headers GLOBAL PROPERTY QV_LAYER_HEADERS_${name})
    get_property(no_target GLOBAL PROPERTY QV_LAYER_NO_TARGET_${name})
    string(APPEND manifest "entry\t${name}\t${floor}\t${why}\n")
    foreach(path IN LISTS headers)
      string(APPEND manifest "headers\t${name}\t${path}\n")
    endforeach()
    if(no_target)
      string(APPEND manifest "unlinked\t${name}\n")
      continue()
    endif()
    if(NOT TARGET ${name})
      string(APPEND manifest "absent\t${name}\n")
      continue()
    endif()
    set(linked "")
    foreach(part ${name} ${name}_objects)
      if(NOT TARGET ${part})
        continue()
      endif()
      get_target_property(dir ${part} SOURCE_DIR)
      get_target_property(sources ${part} SOURCES)
      foreach(source IN LISTS sources)
        if(source MATCHES "^\\$<" OR NOT source)
          continue()
        endif()
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${dir} NORMALIZE)
        cmake_path(IS_PREFIX root "${source}" inside)
        if(inside)
          cmake_path(RELATIVE_PATH source BASE_DIRECTORY ${root})
          string(APPEND manifest "file\t${name}\t${source}\n")
          list(APPEND depends ${root}/${source})
        endif()
      endforeach()
      get_target_property(type ${part} TYPE)
      set(links "")
      if(NOT type STREQUAL "INTERFACE_LIBRARY")
        get_target_property(links ${part} LINK_LIBRARIES)
      endif()
      get_target_property(interface_links ${part} INTERFACE_LINK_LIBRARIES)
      foreach(link IN LISTS links interface_links)
        string(REGEX REPLACE "_(objects|internal)$" "" link "${link}")
        if(link IN_LIST names AND NOT link STREQUAL name)
          list(APPEND linked ${link})
        endif()
      endforeach()
    endforeach()
    list(REMOVE_DUPLICATES linked)
    foreach(link IN LISTS linked)
      string(APPEND manifest "link\t${name}\t${link}\n")
    endforeach()
  endforeach()

  get_property(seams GLOBAL PROPERTY QV_LAYER_SEAMS)
  foreach(seam IN LISTS seams)
    string(APPEND manifest "seam\t${seam}\n")
  endforeach()

  # Every target of the folders that hold the program's code has a row.
  set(pending ${root}/platform ${root}/lang ${root}/mathlib ${root}/support ${root}/textlib
      ${root}/app ${root}/tools)
  while(pending)
    list(POP_FRONT pending dir)
    get_property(children DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND pending ${children})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      string(REGEX REPLACE "_(objects|internal)$" "" base "${target}")
      if(NOT type STREQUAL "UTILITY" AND NOT base IN_LIST names)
        cmake_path(RELATIVE_PATH dir BASE_DIRECTORY ${root} OUTPUT_VARIABLE folder)
        string(APPEND manifest "unlisted\t${target}\t${folder}\n")
      endif()
    endforeach()
  endwhile()

  file(GLOB_RECURSE headers CONFIGURE_DEPENDS ${root}/app/*.h ${root}/platform/*.h ${root}/support/*.h
       ${root}/mathlib/*.h ${root}/textlib/*.h ${root}/lang/*.h ${root}/tools/*.h)
  set(file ${CMAKE_BINARY_DIR}/layers/manifest)
  file(WRITE ${file}.new "${manifest}")
  configure_file(${file}.new ${file} COPYONLY)
  set(stamp ${CMAKE_BINARY_DIR}/layers/checked)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${Python3_EXECUTABLE} ${root}/scripts/check-layers ${file} --stamp ${stamp}
    DEPENDS ${file} ${root}/scripts/check-layers ${root}/README.md ${depends} ${headers}
    COMMENT "Checking that every include goes down the layer table" VERBATIM)
  add_custom_target(qv_check_layers ALL DEPENDS ${stamp})
  # Building only the program checks the layers too.
  if(TARGET quorvel)
    add_dependencies(quorvel qv_check_layers)
  endif()
endfunction()
