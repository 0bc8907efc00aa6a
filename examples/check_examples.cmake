# Regenerates the examples into WORK_DIR and compares them with the copies
# in SOURCE_DIR.
file(MAKE_DIRECTORY ${WORK_DIR})
# EMULATOR runs the generator of a cross build (empty in a native one).
execute_process(COMMAND ${EMULATOR} ${GENERATOR} ${WORK_DIR} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "make_examples failed")
endif()
foreach(name sample.mli channels.mli)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK_DIR}/${name} ${SOURCE_DIR}/${name}
    RESULT_VARIABLE diff)
  if(NOT diff EQUAL 0)
    message(FATAL_ERROR "examples/${name} is out of date: run make_examples examples")
  endif()
endforeach()
