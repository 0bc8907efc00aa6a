# `vantrel import` under valgrind's memcheck, on the sample library, on
# two copies of it cut short, one of them inside the last entry's map (its
# file name loses its last byte), and on the channels example beside it
# (tints, masks, composites, reflections): no memory error and no leak in
# any (the cut ones fail their import, as they should). The host takes
# every object from the general allocator here, so that memcheck sees each
# one's life.
#   -DVALGRIND=... -DVANTREL=... -DSAMPLE=... -DWORK_DIR=... -P memcheck_import.cmake
foreach(var VALGRIND VANTREL SAMPLE WORK_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()

file(MAKE_DIRECTORY ${WORK_DIR})
set(cut ${WORK_DIR}/sample-cut.mli)
file(SIZE ${SAMPLE} size)
math(EXPR keep "${size} * 2 / 3")
execute_process(COMMAND head -c ${keep} ${SAMPLE} OUTPUT_FILE ${cut} RESULT_VARIABLE r)
if(NOT r EQUAL 0)
  message(FATAL_ERROR "cannot write ${cut}")
endif()
set(cutInMap ${WORK_DIR}/sample-cut-in-map.mli)
math(EXPR keep "${size} - 1")
execute_process(COMMAND head -c ${keep} ${SAMPLE} OUTPUT_FILE ${cutInMap} RESULT_VARIABLE r)
if(NOT r EQUAL 0)
  message(FATAL_ERROR "cannot write ${cutInMap}")
endif()

get_filename_component(examples ${SAMPLE} DIRECTORY)
set(channels ${examples}/channels.mli)

foreach(case "${SAMPLE};0" "${cut};1" "${cutInMap};1" "${channels};0")
  list(GET case 0 file)
  list(GET case 1 expected)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env VANTREL_PLAIN_BLOCKS=1
            ${VALGRIND} --quiet --leak-check=full --errors-for-leak-kinds=definite,indirect,possible
            --error-exitcode=99 ${VANTREL} import --no-prompt ${file}
    RESULT_VARIABLE r OUTPUT_QUIET ERROR_VARIABLE err)
  if(r EQUAL 99)
    message(FATAL_ERROR "memcheck reports errors for ${file}:\n${err}")
  endif()
  if(NOT r EQUAL expected)
    message(FATAL_ERROR "vantrel import ${file} exited with ${r}, not ${expected}:\n${err}")
  endif()
endforeach()
