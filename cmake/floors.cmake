# The floors of the house: which library stands on which. corvalen_write_floors(<file>) writes
# what CMake knows of every target of the project (its kind, the folder that defines it, the
# source files it compiles and the project targets it links) as a script that check_floors.cmake reads. Call it once every folder
# has been added, so that every target and every target_sources() is in.
#
# A room is a library whose subfolders are not libraries of their own but stand in an order of
# their own: a file of a subfolder may include the headers of the subfolders below its own only
# (the files of testing/ folders and the *_test.cpp files aside). The order of each room is the
# list CORVALEN_ROOM_<library> below, its subfolders from top to bottom; CORVALEN_ROOMS names the
# rooms the floors test checks. Every declared room is written, so that the check can be run over
# one that is not checked yet (-DROOMS=<library>). Includes that still reach up would be listed in
# CORVALEN_ROOM_REACHES_UP_<library>, each "<file>><header>" (paths within the room's folder): the
# check lets those stand and refuses any other. No room has one.
set(CORVALEN_ROOM_graphics display window keyboard cursor context image event screen font surface color
                           region)
set(CORVALEN_ROOM_disk_admin api backup paths ops edits fs computer local volume walker holder
                             letters chs disk device callbacks types util)
set(CORVALEN_ROOMS graphics disk_admin)

function(_corvalen_floor_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    _corvalen_floor_targets(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# The project targets in a list of link items: generator expressions such as
# $<LINK_LIBRARY:WHOLE_ARCHIVE,x> and $<LINK_ONLY:x> are opened, aliases resolved, and imported
# targets and plain library names left out.
function(_corvalen_floor_links items out)
  set(links "")
  foreach(item ${items})
    string(REGEX REPLACE "\\$<[A-Za-z_]+:" "" item "${item}")
    string(REPLACE ">" "" item "${item}")
    string(REPLACE "," ";" parts "${item}")
    foreach(part ${parts})
      if(NOT TARGET "${part}")
        continue()
      endif()
      get_target_property(aliased ${part} ALIASED_TARGET)
      if(aliased)
        set(part ${aliased})
      endif()
      get_target_property(imported ${part} IMPORTED)
      if(NOT imported)
        list(APPEND links ${part})
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES links)
  set(${out} ${links} PARENT_SCOPE)
endfunction()

function(corvalen_write_floors file)
  _corvalen_floor_targets(${PROJECT_SOURCE_DIR} targets)
  set(kinds STATIC_LIBRARY OBJECT_LIBRARY INTERFACE_LIBRARY SHARED_LIBRARY MODULE_LIBRARY
            EXECUTABLE)
  set(text "# Written by corvalen_write_floors() at configure time.\n")
  set(kept "")
  foreach(target ${targets})
    get_target_property(kind ${target} TYPE)
    # The shared precompiled headers compile one generated file each and own no folder.
    if(NOT kind IN_LIST kinds OR target MATCHES "^corvalen_(test|test_executable|product)_pch$")
      continue()
    endif()
    list(APPEND kept ${target})
    get_target_property(dir ${target} SOURCE_DIR)
    get_target_property(sources ${target} SOURCES)
    get_target_property(private ${target} LINK_LIBRARIES)
    get_target_property(public ${target} INTERFACE_LINK_LIBRARIES)
    set(files "")
    foreach(source ${sources})
      if(source MATCHES "\\$<")
        continue()
      endif()
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${dir} NORMALIZE)
      # Generated sources live in the build tree; only the files of the tree are checked.
      cmake_path(IS_PREFIX PROJECT_BINARY_DIR ${source} generated)
      cmake_path(IS_PREFIX PROJECT_SOURCE_DIR ${source} inside)
      if(inside AND NOT generated)
        file(RELATIVE_PATH source ${PROJECT_SOURCE_DIR} ${source})
        list(APPEND files ${source})
      endif()
    endforeach()
    set(items "")
    foreach(list private public)
      if(${list})
        list(APPEND items ${${list}})
      endif()
    endforeach()
    _corvalen_floor_links("${items}" links)
    list(REMOVE_ITEM links ${target})
    file(RELATIVE_PATH dir ${PROJECT_SOURCE_DIR} ${dir})
    string(APPEND text "set(FLOOR_KIND_${target} ${kind})\n"
                       "set(FLOOR_DIR_${target} \"${dir}\")\n"
                       "set(FLOOR_LINKS_${target} \"${links}\")\n"
                       "set(FLOOR_SOURCES_${target} \"${files}\")\n")
  endforeach()
  string(APPEND text "set(FLOOR_TARGETS \"${kept}\")\n")
  set(rooms "")
  foreach(target ${kept})
    if(DEFINED CORVALEN_ROOM_${target})
      string(APPEND text "set(FLOOR_ROOM_ORDER_${target} \"${CORVALEN_ROOM_${target}}\")\n"
                         "set(FLOOR_ROOM_REACHES_UP_${target} "
                         "\"${CORVALEN_ROOM_REACHES_UP_${target}}\")\n")
      if(target IN_LIST CORVALEN_ROOMS)
        list(APPEND rooms ${target})
      endif()
    endif()
  endforeach()
  string(APPEND text "set(FLOOR_ROOMS \"${rooms}\")\n")
  file(CONFIGURE OUTPUT ${file} CONTENT "${text}" @ONLY)
endfunction()
