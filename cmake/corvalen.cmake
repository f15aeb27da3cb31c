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
