# Shared build rules: warnings, sanitizers, and the one-library-per-folder convention.

add_compile_options(-Wall -Wextra -Werror=unused-result -Werror=return-type -Wno-unused-parameter)
# The check and fuzz presets turn every warning into an error, so that none slips into the tree.
if(CORVALEN_WERROR)
  add_compile_options(-Werror)
endif()

if(CORVALEN_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
  # The sanitizers' static data (a source location and type descriptor per check) is full of
  # pointers: a position-independent executable carries a run-time relocation for each, about a
  # third of every test executable. Linked at a fixed address they are resolved by the linker.
  add_link_options($<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-no-pie>)
endif()
if(CORVALEN_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
# The test executables carry the sanitizers and full debug information and run to hundreds of
# megabytes: lld links them several times faster than the GNU linker. Where it is missing the
# default linker is used.
include(CheckLinkerFlag)
check_linker_flag(CXX "-fuse-ld=lld" CORVALEN_HAVE_LLD)
if(CORVALEN_HAVE_LLD)
  add_link_options(-fuse-ld=lld)
endif()
# Each test executable carries the debug information of most of the tree: compressed (in the
# objects and in what the linker writes) the four builds take less than half the disk. The
# sanitizers' symbolizers and gdb read the compressed sections.
include(CheckCXXCompilerFlag)
check_cxx_compiler_flag(-gz CORVALEN_HAVE_GZ)
if(CORVALEN_HAVE_GZ)
  add_compile_options(-gz)
  add_link_options(-gz)
endif()
# The C++ library checks its own preconditions (indexes in range, front() of a non-empty
# container, valid ranges): faults that happen inside its uninstrumented code, where the
# sanitizers do not look.
if(CORVALEN_STL_ASSERTIONS)
  add_compile_definitions(_GLIBCXX_ASSERTIONS)
endif()

# corvalen_add_folder(<dir>) adds <dir>/CMakeLists.txt when the folder has one.
macro(corvalen_add_folder dir)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
    add_subdirectory(${dir})
  endif()
endmacro()

# The message catalog and the resource archive that tools/ builds from resources/.
set(CORVALEN_CATALOG ${PROJECT_BINARY_DIR}/resources/dravo.msg)
set(CORVALEN_RESOURCE_ARCHIVE ${PROJECT_BINARY_DIR}/resources/corvalen-resources.zip)
# The bitmap font container, made by tools/ from the list of faces and the X11 bitmap fonts of
# Debian's xfonts-base and xfonts-75dpi.
set(CORVALEN_FONT_LIST ${PROJECT_SOURCE_DIR}/resources/fonts/quelcode.fonts)
set(CORVALEN_FONT_CONTAINER ${PROJECT_BINARY_DIR}/resources/quelcode.qmf)
set(CORVALEN_X11_FONT_DIR /usr/share/fonts/X11 CACHE PATH "Where the X11 bitmap fonts are installed")
# The keyboard layouts, made by tools/ from the X key symbols (x11proto-dev) and xkb-data's US
# keymap; the layout with dead-key tables (from libx11-data's Compose file) serves the tests and
# the fuzz seeds only.
set(CORVALEN_KEYBOARD_LAYOUT ${PROJECT_BINARY_DIR}/resources/keyboard.kbd)
set(CORVALEN_DEAD_KEY_LAYOUT ${PROJECT_BINARY_DIR}/resources/keyboard-dead-keys.kbd)
set(CORVALEN_KEYSYMDEF /usr/include/X11/keysymdef.h CACHE FILEPATH "The X key symbols")
set(CORVALEN_XKB_DIR /usr/share/X11/xkb CACHE PATH "Where xkb-data is installed")
set(CORVALEN_X11_COMPOSE /usr/share/X11/locale/en_US.UTF-8/Compose CACHE FILEPATH
    "The X Compose file of en_US.UTF-8")

# corvalen_attach_test_resources(<test target>): a copy of the resource archive beside the test
# executable as "<name>.dat", where the program looks for its archive, so that the message catalog
# loads before main in every test.
function(corvalen_attach_test_resources target)
  set(dat ${CMAKE_CURRENT_BINARY_DIR}/${target}.dat)
  add_custom_command(OUTPUT ${dat}
    COMMAND ${CMAKE_COMMAND} -E copy ${CORVALEN_RESOURCE_ARCHIVE} ${dat}
    DEPENDS ${CORVALEN_RESOURCE_ARCHIVE} corvalen_resources
    VERBATIM)
  add_custom_target(${target}_resources DEPENDS ${dat})
  add_dependencies(${target} ${target}_resources)
endfunction()

# corvalen_append_resources(<executable target>): appends the resource archive to the program.
function(corvalen_append_resources target)
  add_dependencies(${target} corvalen_resources)
  # A changed archive links the program again, so that the copy appended to it is the new one.
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${CORVALEN_RESOURCE_ARCHIVE})
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND corvalen_pack append $<TARGET_FILE:${target}> ${CORVALEN_RESOURCE_ARCHIVE}
    VERBATIM)
endfunction()

# corvalen_library(<name> [WHOLE_ARCHIVE] [FLAT] [DEPS libs...])
# Builds one static library from every .cpp below the current folder that is not a test
# (*_test.cpp) and a test executable from the *_test.cpp files, run through CTest; each testing/
# folder below is a test library of its own (corvalen_testing_libraries), which the test
# executable links. Test executables link the test-support library (tests/support), whose main
# sets up the sandbox root, the refusing power seam, the locale and the time zone.
# WHOLE_ARCHIVE: every program that links the library gets all of its object files, also those
# that no symbol refers to.
# SHARED_TESTING: the folder's testing/ helpers are linked by the test-support library (and so by
# every test executable), not by the folder's own test executable.
# EXCLUDE: subfolders (relative to the current folder) whose files belong to a library of their
# own, built from their own CMakeLists.txt further down the order.
# FLAT: only the files of the current folder itself, not of its subfolders (a folder whose root
# is a library of its own below the libraries of its subfolders). A folder whose files register themselves from static initialisers
# (class records found by name) needs it: the linker would otherwise leave such a file out.
function(corvalen_library name)
  cmake_parse_arguments(ARG "WHOLE_ARCHIVE;FLAT;SHARED_TESTING" "" "DEPS;TEST_DEPS;EXCLUDE" ${ARGN})
  if(ARG_FLAT)
    file(GLOB all_sources CONFIGURE_DEPENDS
         ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c
         ${CMAKE_CURRENT_SOURCE_DIR}/testing/*.cpp)
  else()
    file(GLOB_RECURSE all_sources CONFIGURE_DEPENDS
         ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  endif()
  foreach(dir ${ARG_EXCLUDE})
    list(FILTER all_sources EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${dir}/")
  endforeach()
  set(sources "")
  set(tests "")
  foreach(src ${all_sources})
    if(src MATCHES "_test\\.cpp$")
      list(APPEND tests ${src})
    elseif(src MATCHES "/testing/")
      list(APPEND test_support ${src})
    else()
      list(APPEND sources ${src})
    endif()
  endforeach()
  if(sources AND ARG_WHOLE_ARCHIVE)
    add_library(${name}_archive STATIC ${sources})
    corvalen_product_target(${name}_archive)
    target_include_directories(${name}_archive PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name}_archive PUBLIC ${ARG_DEPS})
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${name}_archive>")
  elseif(sources)
    add_library(${name} STATIC ${sources})
    corvalen_product_target(${name})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
  if(CORVALEN_TESTS AND ARG_SHARED_TESTING)
    corvalen_testing_libraries(${name} "" testing ${test_support})
  elseif(CORVALEN_TESTS)
    corvalen_testing_libraries(${name} ${name}_test testing ${test_support})
  endif()
  if(CORVALEN_TESTS AND tests)
    add_executable(${name}_test ${tests})
    if(NOT ARG_SHARED_TESTING)
      target_link_libraries(${name}_test PRIVATE ${testing})
    endif()
    target_link_libraries(${name}_test PRIVATE ${name} ${ARG_TEST_DEPS} corvalen_test_support GTest::gtest GTest::gmock)
    corvalen_test_target(${name}_test)
    corvalen_attach_test_resources(${name}_test)
    # Tests disabled by name run only inside a child process that another test starts; they are
    # not CTest tests of their own.
    gtest_discover_tests(${name}_test
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
      TEST_FILTER "-*.DISABLED_*:DISABLED_*"
      DISCOVERY_TIMEOUT 60)
  endif()
endfunction()

# corvalen_testing_libraries(<library> <owner test> <out var> <helper sources>...)
# The helpers of each testing/ folder among the sources (fixtures, oracles, stand-ins that the
# tests of many folders share) become one static library, named after the folder's path with "_"
# for "/" (fdisk/ver2/testing -> fdisk_ver2_testing), built once and linked by every test,
# fuzz target or benchmark that uses one of its helpers. It links the folder's <library>, the
# test-support library and GoogleTest; corvalen_finish_tests() adds the libraries whose headers
# its files include, and the definitions of <owner test> (the folder's own test executable,
# whose paths of fixtures and programs the helpers read). <out var> receives the names.
function(corvalen_testing_libraries library owner out_var)
  set(names "")
  set(dirs "")
  foreach(src ${ARGN})
    cmake_path(GET src PARENT_PATH dir)
    string(MAKE_C_IDENTIFIER "${dir}" id)
    list(APPEND sources_${id} ${src})
    list(APPEND dirs ${dir})
  endforeach()
  list(REMOVE_DUPLICATES dirs)
  foreach(dir ${dirs})
    string(MAKE_C_IDENTIFIER "${dir}" id)
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${dir})
    string(REPLACE "/" "_" name "${rel}")
    add_library(${name} STATIC ${sources_${id}})
    target_link_libraries(${name} PUBLIC ${library})
    if(owner)
      target_link_libraries(${name} PUBLIC corvalen_test_support GTest::gtest GTest::gmock)
    endif()
    set_property(TARGET ${name} PROPERTY CORVALEN_TEST_OWNER "${owner}")
    set_property(GLOBAL APPEND PROPERTY CORVALEN_TESTING_LIBRARIES ${name})
    corvalen_test_target(${name})
    list(APPEND names ${name})
  endforeach()
  set(${out_var} ${names} PARENT_SCOPE)
endfunction()

# corvalen_pch_launcher(<out_var>): the compiler launcher for targets that use a precompiled
# header. ccache caches such compilations only when told that the header's macros and time stamps
# do not matter to the result; without ccache the variable is left empty.
function(corvalen_pch_launcher out_var)
  set(launcher "")
  if(CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache")
    execute_process(COMMAND ${CMAKE_CXX_COMPILER_LAUNCHER} --get-config sloppiness
                    OUTPUT_VARIABLE sloppiness OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE failed)
    if(NOT failed)
      string(REPLACE " " "" sloppiness "${sloppiness},pch_defines,time_macros")
      set(launcher ${CMAKE_COMMAND} -E env CCACHE_SLOPPINESS=${sloppiness}
                   ${CMAKE_CXX_COMPILER_LAUNCHER})
    endif()
  endif()
  set(${out_var} "${launcher}" PARENT_SCOPE)
endfunction()

# corvalen_pch_target(<name>): the target that compiles a precompiled header once for the targets
# that take it from there (REUSE_FROM); it compiles one empty generated file.
function(corvalen_pch_target name)
  set(source ${PROJECT_BINARY_DIR}/${name}.cpp)
  if(NOT EXISTS ${source})
    file(WRITE ${source} "")
  endif()
  add_library(${name} OBJECT ${source})
endfunction()

# The C++ library headers that most of the program's files include, compiled once per build tree
# for all of the program's libraries: with it a sample of the program's files compiled in 56 % of
# the time, in each of the four builds. The headers come first in every file, before its own
# includes; no file of the program defines a macro that these headers read.
set(CORVALEN_PRODUCT_PRECOMPILED_HEADERS
    <algorithm> <array> <atomic> <cstddef> <cstdint> <cstdio> <cstdlib> <cstring> <functional>
    <map> <memory> <mutex> <optional> <set> <sstream> <string> <string_view> <utility> <vector>)

# corvalen_product_target(<target>): <target> is one of the program's libraries, which
# corvalen_finish_product() gives the shared precompiled header.
function(corvalen_product_target target)
  set_property(GLOBAL APPEND PROPERTY CORVALEN_PRODUCT_TARGETS ${target})
endfunction()

# corvalen_finish_product(): called once every target is defined. The program's libraries take
# their precompiled header from one target compiled with the same flags.
function(corvalen_finish_product)
  get_property(product_targets GLOBAL PROPERTY CORVALEN_PRODUCT_TARGETS)
  corvalen_pch_target(corvalen_product_pch)
  target_precompile_headers(corvalen_product_pch PRIVATE ${CORVALEN_PRODUCT_PRECOMPILED_HEADERS})
  corvalen_pch_launcher(launcher)
  foreach(target corvalen_product_pch ${product_targets})
    if(launcher)
      set_property(TARGET ${target} PROPERTY CXX_COMPILER_LAUNCHER ${launcher})
    endif()
    if(NOT target STREQUAL corvalen_product_pch)
      target_precompile_headers(${target} REUSE_FROM corvalen_product_pch)
    endif()
  endforeach()
endfunction()

# corvalen_test_target(<target>): <target> holds test code only (a test executable, a test
# library); corvalen_finish_tests() gives it the test compile flags and the shared precompiled
# header.
function(corvalen_test_target target)
  set_property(GLOBAL APPEND PROPERTY CORVALEN_TEST_TARGETS ${target})
endfunction()

# The headers that nearly every test file includes, compiled once per build tree. Parsing
# GoogleTest and these library headers took about half of a test file's compile time.
set(CORVALEN_TEST_PRECOMPILED_HEADERS
    <gtest/gtest.h> <algorithm> <atomic> <chrono> <cstdint> <cstdio> <cstdlib> <cstring>
    <fstream> <functional> <map> <memory> <mutex> <random> <set> <sstream> <string> <thread>
    <utility> <vector>)
# Test code is compiled for what the build is for, at less cost: the optimised build runs the
# program's libraries at their own -O2, the testing/ libraries around them at -O1 (a test file
# compiled at -O2 took half again as long; benchmarks link some of them) and the test executables
# unoptimised (-O0: their units compiled in 60 % of their time at -O1, and the release suite ran
# no slower), as the Debug builds do already (under the sanitizers -O1 doubled the tests' compile
# time; the fuzz build keeps its own -O1). Every build keeps line tables only for test code
# (-g1), which is what the sanitizers' and the C++ library's reports print, instead of full
# debug information.
set(CORVALEN_TEST_COMPILE_OPTIONS $<$<NOT:$<CONFIG:Debug>>:-O1> -g1)
set(CORVALEN_TEST_EXECUTABLE_OPTIONS $<$<NOT:$<CONFIG:Debug>>:-O0>)

# Test code is compiled eight files to a unit: the files of one test target instantiate the same
# GoogleTest and library templates, which a unit compiles once (a sample of 107 units took 70 % of
# the time of their files compiled one by one). The files of a unit share one anonymous
# namespace, so a test file keeps its local names in `namespace { namespace CORVALEN_UNIT {`,
# which the unit names after the file (outside a unit it is a namespace of that name); a name
# used outside it, at file scope, must still differ from the other files' local names.
# CORVALEN_TEST_UNITY_BATCH=0 compiles each target as one unit, which shows every clash at once
# (a file added to a target moves the files after it into other units); OFF compiles each file
# alone, to find which file a unit's error comes from.
option(CORVALEN_TEST_UNITY_BUILD "Compile test code in units of several files" ON)
set(CORVALEN_TEST_UNITY_BATCH 8 CACHE STRING "Test files per unit (0: a target's files in one)")

# corvalen_finish_tests(): called once every target is defined.
function(corvalen_finish_tests)
  if(NOT CORVALEN_TESTS)
    return()
  endif()
  # Every target of the tree, folder by folder.
  set(dirs ${PROJECT_SOURCE_DIR})
  set(targets "")
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(sub DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${sub})
    get_property(dir_targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    list(APPEND targets ${dir_targets})
  endwhile()
  get_property(testing_libraries GLOBAL PROPERTY CORVALEN_TESTING_LIBRARIES)

  # Which library builds the files of each folder.
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(NOT type STREQUAL "STATIC_LIBRARY" OR target IN_LIST testing_libraries)
      continue()
    endif()
    # A whole-archive library is linked through its interface library of the folder's name.
    set(library ${target})
    string(REGEX REPLACE "_archive$" "" base "${target}")
    if(NOT base STREQUAL target AND TARGET ${base})
      set(library ${base})
    endif()
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    foreach(src ${sources})
      if(src MATCHES "\\$<")
        continue()
      endif()
      cmake_path(ABSOLUTE_PATH src BASE_DIRECTORY ${source_dir} NORMALIZE OUTPUT_VARIABLE path)
      cmake_path(GET path PARENT_PATH dir)
      if(NOT DEFINED library_of_${dir})
        set(library_of_${dir} ${library})
      endif()
    endforeach()
  endforeach()

  # A test library links what its files include: the test libraries of other testing/ folders
  # and the libraries of the program's folders.
  foreach(library ${testing_libraries})
    get_target_property(dir ${library} SOURCE_DIR)
    get_target_property(sources ${library} SOURCES)
    list(GET sources 0 first)
    cmake_path(GET first PARENT_PATH dir)
    file(GLOB files ${dir}/*.h ${dir}/*.cpp)
    set(deps "")
    foreach(file ${files})
      file(STRINGS ${file} includes REGEX "^#include \"")
      foreach(include ${includes})
        string(REGEX REPLACE "^#include \"([^\"]*)\".*" "\\1" header "${include}")
        cmake_path(GET header PARENT_PATH header_dir)
        if(header_dir STREQUAL "")
          continue()
        endif()
        set(at ${PROJECT_SOURCE_DIR}/${header_dir})
        if(header_dir MATCHES "(^|/)testing$")
          string(REPLACE "/" "_" dep "${header_dir}")
          if(TARGET ${dep})
            list(APPEND deps ${dep})
          endif()
          continue()
        endif()
        while(NOT at STREQUAL PROJECT_SOURCE_DIR AND NOT DEFINED library_of_${at})
          cmake_path(GET at PARENT_PATH at)
        endwhile()
        if(DEFINED library_of_${at})
          list(APPEND deps ${library_of_${at}})
        endif()
      endforeach()
    endforeach()
    list(REMOVE_DUPLICATES deps)
    list(REMOVE_ITEM deps ${library})
    if(deps)
      target_link_libraries(${library} PUBLIC ${deps})
    endif()
    # The folder's own test executable defines the paths of fixtures and programs that the
    # helpers read, makes the files (generated headers, art) that they include and links the
    # outside libraries (pixman, libpng) that its oracles use.
    get_target_property(owner ${library} CORVALEN_TEST_OWNER)
    if(owner AND TARGET ${owner})
      get_target_property(owner_libraries ${owner} LINK_LIBRARIES)
      foreach(dep ${owner_libraries})
        if(TARGET ${dep})
          get_target_property(imported ${dep} IMPORTED)
          if(imported)
            target_link_libraries(${library} PUBLIC ${dep})
          endif()
        endif()
      endforeach()
      get_target_property(definitions ${owner} COMPILE_DEFINITIONS)
      if(definitions)
        target_compile_definitions(${library} PRIVATE ${definitions})
      endif()
      get_property(owner_deps TARGET ${owner} PROPERTY MANUALLY_ADDED_DEPENDENCIES)
      foreach(dep ${owner_deps})
        get_target_property(dep_type ${dep} TYPE)
        if(dep_type STREQUAL "UTILITY")
          add_dependencies(${library} ${dep})
        endif()
      endforeach()
    endif()
  endforeach()

  # Test code: its flags and the precompiled header, which every test target takes from one
  # target compiled with the same flags: the testing/ libraries from corvalen_test_pch, the test
  # executables from corvalen_test_executable_pch where their flags differ (the optimised build).
  get_property(test_targets GLOBAL PROPERTY CORVALEN_TEST_TARGETS)
  set(pch_targets corvalen_test_pch)
  corvalen_pch_target(corvalen_test_pch)
  target_compile_options(corvalen_test_pch PRIVATE ${CORVALEN_TEST_COMPILE_OPTIONS})
  set(executable_pch corvalen_test_pch)
  if(NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
    set(executable_pch corvalen_test_executable_pch)
    list(APPEND pch_targets ${executable_pch})
    corvalen_pch_target(${executable_pch})
    target_compile_options(${executable_pch} PRIVATE ${CORVALEN_TEST_COMPILE_OPTIONS}
                                                     ${CORVALEN_TEST_EXECUTABLE_OPTIONS})
  endif()
  corvalen_pch_launcher(launcher)
  foreach(pch ${pch_targets})
    target_link_libraries(${pch} PRIVATE GTest::gtest)
    target_precompile_headers(${pch} PRIVATE ${CORVALEN_TEST_PRECOMPILED_HEADERS})
    if(launcher)
      set_property(TARGET ${pch} PROPERTY CXX_COMPILER_LAUNCHER ${launcher})
    endif()
  endforeach()
  foreach(target ${test_targets})
    if(NOT TARGET ${target})
      continue()
    endif()
    if(launcher)
      set_property(TARGET ${target} PROPERTY CXX_COMPILER_LAUNCHER ${launcher})
    endif()
    # GoogleTest's definitions are part of the header's compilation, in every user of it.
    target_link_libraries(${target} PRIVATE GTest::gtest)
    target_compile_options(${target} PRIVATE ${CORVALEN_TEST_COMPILE_OPTIONS})
    get_target_property(type ${target} TYPE)
    if(NOT type STREQUAL "EXECUTABLE")
      target_precompile_headers(${target} REUSE_FROM corvalen_test_pch)
      continue()
    endif()
    target_compile_options(${target} PRIVATE ${CORVALEN_TEST_EXECUTABLE_OPTIONS})
    target_precompile_headers(${target} REUSE_FROM ${executable_pch})
    if(CORVALEN_TEST_UNITY_BUILD)
      set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_UNIQUE_ID CORVALEN_UNIT
                            UNITY_BUILD_BATCH_SIZE ${CORVALEN_TEST_UNITY_BATCH})
    endif()
  endforeach()
endfunction()
