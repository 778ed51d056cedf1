# Helpers for the targets of this project.
#
# Install layout: programs at the install root, every library, language module
# and module file in Common/.  Build layout mirrors it: ${LISTARA_STAGE} is a
# ready-to-run install folder inside the build tree, so tests use the real files.

set(LISTARA_STAGE ${CMAKE_BINARY_DIR}/stage)
set(LISTARA_STAGE_COMMON ${LISTARA_STAGE}/Common)
file(MAKE_DIRECTORY ${LISTARA_STAGE_COMMON})
# Every staged target is a dependency of this one; tests depend on it.
add_custom_target(listara_stage)
# The test programs of each label (listara_unit_tests, ..._peer_, ..._gui_,
# ..._threads_): an instrumented tree builds only the ones it runs.
foreach(_listara_label unit peer gui threads)
  add_custom_target(listara_${_listara_label}_tests)
endforeach()

# listara_library(<name> [MODULE] SOURCES ... [LIBS ...] [INCLUDES ...])
# A shared object named like its Windows file: <name>.so, no "lib" prefix.
function(listara_library name)
  cmake_parse_arguments(A "MODULE" "" "SOURCES;LIBS;INCLUDES" ${ARGN})
  if(A_MODULE)
    add_library(${name} MODULE ${A_SOURCES})
  else()
    add_library(${name} SHARED ${A_SOURCES})
  endif()
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    LIBRARY_OUTPUT_DIRECTORY ${LISTARA_STAGE_COMMON}
    BUILD_RPATH "$ORIGIN"
    INSTALL_RPATH "$ORIGIN")
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${A_INCLUDES})
  # Under the fuzzer the sanitizer runtime lives in the program, not the library.
  if(NOT LISTARA_FUZZ)
    target_link_options(${name} PRIVATE -Wl,--no-undefined)
  endif()
  if(A_LIBS)
    target_link_libraries(${name} PRIVATE ${A_LIBS})
  endif()
  install(TARGETS ${name} LIBRARY DESTINATION Common)
  add_dependencies(listara_stage ${name})
endfunction()

# listara_program(<name> SOURCES ... [LIBS ...]) : a program at the install root.
function(listara_program name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  set_target_properties(${name} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${LISTARA_STAGE}
    BUILD_RPATH "$ORIGIN/Common"
    INSTALL_RPATH "$ORIGIN/Common")
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  if(A_LIBS)
    target_link_libraries(${name} PRIVATE ${A_LIBS})
  endif()
  install(TARGETS ${name} RUNTIME DESTINATION .)
  add_dependencies(listara_stage ${name})
endfunction()

# Test code only drives the libraries, which keep the build type's flags: it is
# compiled without optimisation and with line tables only, which halves its cost.
set(LISTARA_TEST_CXX_FLAGS -O0 -g1 CACHE STRING "Compile options of test programs")

# TRUE in <out> when the libraries given (through what they pass on) bring
# wxWidgets' compile flags.
function(_listara_links_wx out)
  set(todo ${ARGN})
  set(seen "")
  while(todo)
    list(POP_FRONT todo lib)
    if(lib STREQUAL "listara_ui")
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
    if(NOT TARGET ${lib} OR lib IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${lib})
    get_target_property(deps ${lib} INTERFACE_LINK_LIBRARIES)
    if(deps)
      list(FILTER deps EXCLUDE REGEX "^\\$<LINK_ONLY:")
      list(APPEND todo ${deps})
    endif()
  endwhile()
  set(${out} FALSE PARENT_SCOPE)
endfunction()

# The system headers that tests include most, precompiled once per build tree
# by a stand-in program of each kind (gtest: GoogleTest and the standard
# library; wx: the same and wxWidgets) and reused by <target> (a test linking
# the libraries given).
# A test whose flags do not match simply parses its headers (-Winvalid-pch).
function(_listara_test_pch target)
  _listara_links_wx(uses_wx ${ARGN})
  if(uses_wx)
    set(kind wx)
  else()
    set(kind gtest)
  endif()
  set(stand_in listara_pch_${kind})
  if(NOT TARGET ${stand_in})
    set(main ${CMAKE_BINARY_DIR}/listara_pch_main.cpp)
    if(NOT EXISTS ${main})
      file(WRITE ${main} "int main() { return 0; }\n")
    endif()
    add_executable(${stand_in} EXCLUDE_FROM_ALL ${main})
    target_link_libraries(${stand_in} PRIVATE GTest::gtest GTest::gmock)
    target_compile_options(${stand_in} PRIVATE ${LISTARA_TEST_CXX_FLAGS})
    set(headers <gtest/gtest.h> <gmock/gmock.h> <algorithm> <atomic> <chrono> <cstdio>
                <cstdlib> <cstring> <filesystem> <fstream> <functional> <map> <memory>
                <set> <sstream> <string> <thread> <vector>)
    if(kind STREQUAL "wx")
      target_link_libraries(${stand_in} PRIVATE listara_ui)
      list(APPEND headers <wx/wx.h> <wx/listctrl.h> <wx/treectrl.h> <wx/dcmemory.h>
                          <wx/dcscreen.h> <wx/image.h> <wx/testing.h> <wx/modalhook.h>
                          <wx/uiaction.h> <wx/filedlg.h>)
    endif()
    target_precompile_headers(${stand_in} PRIVATE ${headers})
  endif()
  target_precompile_headers(${target} REUSE_FROM ${stand_in})
endfunction()

# listara_test(<name> SOURCES ... [LIBS ...] [GUI] [NETNS] [THREADS] [DEPENDS targets...])
#   GUI     : needs a display; runs under xvfb-run, label "gui".
#   NETNS   : talks to outside peers; runs in a private network namespace,
#             label "peer"; skipped (code 77) when no namespace can be made.
#   THREADS : starts worker threads; label "threads" (run in the thread-checking build).
function(listara_test name)
  if(NOT LISTARA_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "GUI;NETNS;THREADS" "TIMEOUT" "SOURCES;LIBS;DEPENDS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE listara_test_harness GTest::gtest GTest::gmock ${A_LIBS})
  target_compile_options(${name} PRIVATE ${LISTARA_TEST_CXX_FLAGS})
  # Decided once every library is defined (tests may link helpers of later folders).
  # (A deferred call reads variables when it runs: the values go in as text now.)
  cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY [[${CMAKE_SOURCE_DIR}]]
                            CALL _listara_test_pch [[${name}]] [[${A_LIBS}]])")
  set_target_properties(${name} PROPERTIES
    BUILD_RPATH "${LISTARA_STAGE_COMMON}")
  # Tests use the staged install folder: make sure every staged target exists.
  add_dependencies(${name} listara_stage)
  if(A_DEPENDS)
    add_dependencies(${name} ${A_DEPENDS})
  endif()
  set(labels "")
  set(launcher "")
  if(LISTARA_SANITIZE)
    list(APPEND launcher ${CMAKE_SOURCE_DIR}/tests/sanitize-run.sh)
  endif()
  if(A_NETNS)
    list(APPEND launcher ${CMAKE_SOURCE_DIR}/tests/netns-run.sh)
    list(APPEND labels peer)
  endif()
  if(A_GUI)
    list(APPEND launcher ${CMAKE_SOURCE_DIR}/tests/gui-run.sh)
    list(APPEND labels gui)
  endif()
  if(NOT labels)
    set(labels unit)
  endif()
  if(A_THREADS)
    list(APPEND labels threads)
  endif()
  foreach(label IN LISTS labels)
    add_dependencies(listara_${label}_tests ${name})
  endforeach()
  if(launcher)
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${launcher}")
  endif()
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 120)
  endif()
  if(LISTARA_SANITIZE)
    math(EXPR A_TIMEOUT "${A_TIMEOUT} * 3")  # instrumented code runs slower
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT ${A_TIMEOUT} LABELS "${labels}")
  # The discovery script keeps only the first label: all of them set once more.
  set(labels_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake)
  file(WRITE ${labels_file}
       "if(${name}_TESTS)\n  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS \"${labels}\")\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${labels_file})
endfunction()


# Adds every sub-folder of the current folder that has a CMakeLists.txt.
macro(listara_add_subfolders)
  file(GLOB _listara_children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
       ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  list(SORT _listara_children)
  foreach(_listara_child ${_listara_children})
    get_filename_component(_listara_dir ${_listara_child} DIRECTORY)
    add_subdirectory(${_listara_dir})
  endforeach()
endmacro()

# The libraries with windows parse wxWidgets' headers once per tree: a stand-in
# library precompiles them with the libraries' flags, and every library with a
# source that includes them reuses that.  Runs once every folder is read.
function(_listara_library_pch)
  set(dirs ${CMAKE_SOURCE_DIR})
  set(targets "")
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(sub DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    get_property(here DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    list(APPEND dirs ${sub})
    list(APPEND targets ${here})
  endwhile()
  set(stand_in listara_pch_wxlib)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC|SHARED|MODULE)_LIBRARY$" OR target STREQUAL stand_in)
      continue()
    endif()
    get_target_property(folder ${target} SOURCE_DIR)
    get_target_property(sources ${target} SOURCES)
    set(uses_wx FALSE)
    foreach(source IN LISTS sources)
      if(NOT source MATCHES "\\.cpp$")
        continue()
      endif()
      if(NOT IS_ABSOLUTE ${source})
        set(source ${folder}/${source})
      endif()
      if(EXISTS ${source})
        file(STRINGS ${source} hits REGEX "^#include <wx/" LIMIT_COUNT 1)
        if(hits)
          set(uses_wx TRUE)
          break()
        endif()
      endif()
    endforeach()
    if(NOT uses_wx)
      continue()
    endif()
    if(NOT TARGET ${stand_in})
      set(main ${CMAKE_BINARY_DIR}/listara_pch_lib.cpp)
      file(WRITE ${main} "int listara_pch_lib() { return 0; }\n")
      add_library(${stand_in} STATIC EXCLUDE_FROM_ALL ${main})
      # listara_ui's flags, without depending on it (it reuses this header too).
      target_include_directories(${stand_in} SYSTEM PRIVATE
                                 $<TARGET_PROPERTY:listara_ui,INTERFACE_INCLUDE_DIRECTORIES>)
      target_compile_definitions(${stand_in} PRIVATE
                                 $<TARGET_PROPERTY:listara_ui,INTERFACE_COMPILE_DEFINITIONS>)
      target_compile_options(${stand_in} PRIVATE
                             $<TARGET_PROPERTY:listara_ui,INTERFACE_COMPILE_OPTIONS>)
      target_precompile_headers(${stand_in} PRIVATE
        <algorithm> <atomic> <cstring> <functional> <map> <memory> <string> <vector>
        <wx/wx.h> <wx/listctrl.h> <wx/treectrl.h> <wx/dcmemory.h> <wx/image.h>
        <wx/notebook.h> <wx/overlay.h> <wx/html/helpctrl.h>)
    endif()
    target_precompile_headers(${target} REUSE_FROM ${stand_in})
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _listara_library_pch)
