# Runs the floors check over the tiny house of tests/fixtures/floors: it passes as the house is, and
# fails, naming the file and line, once a file includes a header above its floor or a file of a
# room's subfolder includes one of a subfolder that is not below its own.
# cmake -DFIXTURE=<fixture folder> -DWORK=<scratch folder> -DGENERATOR=<generator>
#       -P check_floors_test.cmake
cmake_minimum_required(VERSION 3.25)
set(tree ${WORK}/tree)
set(build ${WORK}/build)
file(REMOVE_RECURSE ${WORK})
file(COPY ${FIXTURE}/ DESTINATION ${tree})
execute_process(COMMAND ${CMAKE_COMMAND} -S ${tree} -B ${build} -G ${GENERATOR}
                        -DCORVALEN_CMAKE_DIR=${CMAKE_CURRENT_LIST_DIR}
                RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(failed)
  message(FATAL_ERROR "The fixture does not configure:\n${output}")
endif()

function(check expect_failure what)
  execute_process(COMMAND ${CMAKE_COMMAND} -DFLOORS_FILE=${build}/floors.cmake -DSOURCE_DIR=${tree}
                          -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/check_floors.cmake
                  RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(expect_failure AND NOT failed)
    message(FATAL_ERROR "The check passed ${what}")
  elseif(NOT expect_failure AND failed)
    message(FATAL_ERROR "The check failed ${what}:\n${output}")
  endif()
  set(output "${output}" PARENT_SCOPE)
endfunction()

check(FALSE "on the fixture as it is")

# Each case: a file, the include added at its end, and what the report must say (@LINE@ the
# line of the added include).
set(cases
  "low/low_test.cpp|high/high.h|low/low_test.cpp:@LINE@: \"high/high.h\" of high, above the floor of low_test"
  "low/low_test.cpp|high/testing/helper.h|low/low_test.cpp:@LINE@: \"high/testing/helper.h\", which includes \"high/high.h\" of high"
  "low/low.cpp|high/high.h|low/low.cpp:@LINE@: \"high/high.h\" of high, above the floor of low"
  "low/low.h|high/high.h|low/low.h:@LINE@: \"high/high.h\" of high, above the floor of low"
  "room/bottom/bottom.cpp|room/top/top.h|room/bottom/bottom.cpp:@LINE@: \"room/top/top.h\" of room/top/, not below room/bottom/"
  "room/bottom/bottom.h|room/top/top.h|room/bottom/bottom.h:@LINE@: \"room/top/top.h\" of room/top/, not below room/bottom/"
  "room/top/top.cpp|room/room.h|room/top/top.cpp:@LINE@: \"room/room.h\" of room/, not below room/top/"
  "room/bottom/reach.cpp|room/room.h|room/bottom/reach.cpp:@LINE@: \"room/room.h\" of room/, not below room/bottom/")
foreach(case ${cases})
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 file)
  list(GET case 1 header)
  list(GET case 2 expected)
  file(READ ${FIXTURE}/${file} original)
  string(REGEX MATCHALL "\n" ends "${original}")
  list(LENGTH ends line)
  math(EXPR line "${line} + 1")
  string(REPLACE "@LINE@" ${line} expected "${expected}")
  file(WRITE ${tree}/${file} "${original}#include \"${header}\"\n")
  check(TRUE "with ${file} including ${header}")
  string(FIND "${output}" "${expected}" at)
  if(at LESS 0)
    message(FATAL_ERROR "The report does not say '${expected}':\n${output}")
  endif()
  file(WRITE ${tree}/${file} "${original}")
endforeach()
check(FALSE "once every file is restored")
