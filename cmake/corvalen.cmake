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
# (*_test.cpp) and a test executable from the *_test.cpp files and the folder's testing/ helpers,
# run through CTest. Test executables link the test-support library (tests/support), whose main
# sets up the sandbox root, the refusing power seam, the locale and the time zone.
# WHOLE_ARCHIVE: every program that links the library gets all of its object files, also those
# that no symbol refers to.
# SHARED_TESTING: the folder's testing/ helpers belong to the test-support library (which builds
# them for every test executable), not to the folder's own test executable.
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
      if(NOT ARG_SHARED_TESTING)
        list(APPEND test_support ${src})
      endif()
    else()
      list(APPEND sources ${src})
    endif()
  endforeach()
  if(sources AND ARG_WHOLE_ARCHIVE)
    add_library(${name}_archive STATIC ${sources})
    target_include_directories(${name}_archive PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name}_archive PUBLIC ${ARG_DEPS})
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${name}_archive>")
  elseif(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
  if(CORVALEN_TESTS AND tests)
    add_executable(${name}_test ${tests} ${test_support})
    target_link_libraries(${name}_test PRIVATE ${name} ${ARG_TEST_DEPS} corvalen_test_support GTest::gtest GTest::gmock)
    corvalen_attach_test_resources(${name}_test)
    # Tests disabled by name run only inside a child process that another test starts; they are
    # not CTest tests of their own.
    gtest_discover_tests(${name}_test
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
      TEST_FILTER "-*.DISABLED_*:DISABLED_*"
      DISCOVERY_TIMEOUT 60)
  endif()
endfunction()

# corvalen_build_test_helpers_once(): called once every target is defined. The helpers in the
# folders' testing/ (fixtures, oracles, stand-ins) and in tests/support are named by path in the sources of many test,
# fuzz and benchmark programs; compiled into each, the same file was built dozens of times per
# build tree. This compiles each such helper once, in an object library of its own, and gives
# every program that named it that library's object file instead: the programs link the same
# objects as before (also those that only register themselves from static initialisers), built
# with the same flags. Programs whose own compile options differ (the fuzz targets' coverage
# instrumentation), or whose definitions differ in a macro that the helper's folder uses, get an
# object library each. A helper named by one program only stays in that program.
function(corvalen_build_test_helpers_once)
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
  # The macros that the test targets define for themselves (paths of fixtures and programs) and
  # that a helper may read: those named in the helpers' own headers or sources count.
  file(GLOB_RECURSE testing_headers ${PROJECT_SOURCE_DIR}/*/testing/*.h)
  set(header_text "")
  foreach(header ${testing_headers})
    file(READ ${header} text)
    string(APPEND header_text "${text}")
  endforeach()

  set(helpers "")
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(NOT type STREQUAL "EXECUTABLE" AND NOT type STREQUAL "STATIC_LIBRARY")
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    if(NOT sources)
      continue()
    endif()
    foreach(src ${sources})
      if(src MATCHES "\\$<" OR NOT src MATCHES "/(testing|tests/support)/[^/]+\\.(cpp|c)$"
         OR src MATCHES "_test\\.cpp$")
        continue()
      endif()
      cmake_path(ABSOLUTE_PATH src BASE_DIRECTORY ${source_dir} NORMALIZE OUTPUT_VARIABLE path)
      string(FIND "${path}" "${PROJECT_SOURCE_DIR}/" at)
      if(NOT at EQUAL 0)
        continue()
      endif()
      # What the helper's compilation depends on in this program: its own options, include
      # folders and the definitions that the helper can see.
      if(NOT DEFINED helper_text_${path})
        file(READ ${path} text)
        set(helper_text_${path} "${text}${header_text}")
      endif()
      get_target_property(options ${target} COMPILE_OPTIONS)
      get_target_property(includes ${target} INCLUDE_DIRECTORIES)
      get_target_property(definitions ${target} COMPILE_DEFINITIONS)
      set(seen "")
      if(definitions)
        foreach(definition ${definitions})
          string(REGEX REPLACE "=.*" "" macro "${definition}")
          if(NOT DEFINED helper_sees_${path}_${macro})
            set(helper_sees_${path}_${macro} FALSE)
            if(macro MATCHES "\\$<" OR
               helper_text_${path} MATCHES "(^|[^A-Za-z0-9_])${macro}([^A-Za-z0-9_]|$)")
              set(helper_sees_${path}_${macro} TRUE)
            endif()
          endif()
          if(helper_sees_${path}_${macro})
            list(APPEND seen "${definition}")
          endif()
        endforeach()
      endif()
      string(SHA1 key "${path}|${options}|${includes}|${seen}")
      if(NOT DEFINED helper_path_${key})
        set(helper_path_${key} ${path})
        set(helper_definitions_${key} "${seen}")
        set(helper_first_${key} ${target})
        list(APPEND helpers ${key})
      endif()
      list(APPEND helper_users_${key} ${target})
    endforeach()
  endforeach()

  set(numbered "")
  foreach(key ${helpers})
    list(REMOVE_DUPLICATES helper_users_${key})
    list(LENGTH helper_users_${key} users)
    if(users LESS 2)
      continue()
    endif()
    set(path ${helper_path_${key}})
    set(first ${helper_first_${key}})
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${path})
    string(REGEX REPLACE "[^A-Za-z0-9_]" "_" name "helper_${rel}")
    list(FIND numbered ${name} index)
    list(APPEND numbered ${name})
    if(index GREATER -1)
      list(LENGTH numbered n)
      set(name ${name}_${n})
    endif()
    add_library(${name} OBJECT ${path})
    get_target_property(options ${first} COMPILE_OPTIONS)
    get_target_property(includes ${first} INCLUDE_DIRECTORIES)
    get_target_property(libraries ${first} LINK_LIBRARIES)
    if(options)
      target_compile_options(${name} PRIVATE ${options})
    endif()
    if(includes)
      target_include_directories(${name} PRIVATE ${includes})
    endif()
    if(helper_definitions_${key})
      target_compile_definitions(${name} PRIVATE ${helper_definitions_${key}})
    endif()
    # The libraries give the include folders and definitions of their users; only targets
    # (not linker flags) carry them.
    foreach(library ${libraries})
      if(TARGET ${library})
        target_link_libraries(${name} PRIVATE ${library})
      endif()
    endforeach()
    foreach(user ${helper_users_${key}})
      # Files that the users' build steps make (generated headers, art) come before the helper.
      get_property(deps TARGET ${user} PROPERTY MANUALLY_ADDED_DEPENDENCIES)
      foreach(dep ${deps})
        get_target_property(dep_type ${dep} TYPE)
        if(dep_type STREQUAL "UTILITY")
          add_dependencies(${name} ${dep})
        endif()
      endforeach()
      get_target_property(sources ${user} SOURCES)
      get_target_property(source_dir ${user} SOURCE_DIR)
      set(kept "")
      foreach(src ${sources})
        if(NOT src MATCHES "\\$<")
          cmake_path(ABSOLUTE_PATH src BASE_DIRECTORY ${source_dir} NORMALIZE
                     OUTPUT_VARIABLE src_path)
          if(src_path STREQUAL path)
            continue()
          endif()
        endif()
        list(APPEND kept "${src}")
      endforeach()
      list(APPEND kept "$<TARGET_OBJECTS:${name}>")
      set_property(TARGET ${user} PROPERTY SOURCES "${kept}")
    endforeach()
  endforeach()
endfunction()
