# Runs `vantrel import --json` of the Linux build and `vantrel.exe import
# --json` of the Windows build (under EMULATOR) on FILE with the same flags,
# and fails unless both print the same JSON and exit with the same status.
#   cmake -DLINUX_VANTREL=... -DWINDOWS_VANTREL=... -DEMULATOR=... -DFILE=...
#         -DWORK_DIR=... -P compare_cli_json.cmake
# Both outputs of every run are kept in WORK_DIR.
cmake_minimum_required(VERSION 3.20)

# Flag sets, one per run; "+" separates the flags of one set, FILE_AGAIN
# imports the file a second time in the same session. The dialog flags are
# answered by the stand-in's dialog on Linux and in the real dialog under
# Wine.
set(flag_sets
  "--no-prompt"
  "--no-prompt+--gamma+2.2"
  "--no-prompt+--no-sxp"
  "--scene"
  "--add"
  "--scene+--add"
  "--cancel"
  "--scene+--gamma+1.8+FILE_AGAIN"
  "--add+FILE_AGAIN")

file(MAKE_DIRECTORY ${WORK_DIR})
get_filename_component(name ${FILE} NAME_WE)
set(failures "")
set(run 0)
foreach(set IN LISTS flag_sets)
  string(REPLACE "+" ";" flags "${set}")
  list(TRANSFORM flags REPLACE "^FILE_AGAIN$" "${FILE}")
  math(EXPR run "${run} + 1")

  execute_process(COMMAND ${LINUX_VANTREL} import --json ${flags} ${FILE}
    OUTPUT_VARIABLE linux_out ERROR_VARIABLE linux_err RESULT_VARIABLE linux_rc)
  execute_process(COMMAND ${EMULATOR} ${WINDOWS_VANTREL} import --json ${flags} ${FILE}
    OUTPUT_VARIABLE windows_out ERROR_VARIABLE windows_err RESULT_VARIABLE windows_rc)
  file(WRITE ${WORK_DIR}/${name}_${run}_linux.json "${linux_out}")
  file(WRITE ${WORK_DIR}/${name}_${run}_windows.json "${windows_out}")

  string(REPLACE ";" " " shown "${flags}")
  if(NOT linux_out MATCHES "^{")
    string(APPEND failures "\n  [${shown}] the Linux vantrel printed no JSON (status ${linux_rc}): ${linux_err}")
  elseif(NOT linux_out STREQUAL windows_out)
    string(APPEND failures "\n  [${shown}] the JSON differs: ${WORK_DIR}/${name}_${run}_linux.json"
                           " and ${WORK_DIR}/${name}_${run}_windows.json (vantrel.exe: ${windows_err})")
  elseif(NOT linux_rc STREQUAL windows_rc)
    string(APPEND failures "\n  [${shown}] vantrel exits with ${linux_rc}, vantrel.exe with ${windows_rc}")
  endif()
endforeach()

if(failures)
  message(FATAL_ERROR "vantrel.exe and vantrel disagree on ${FILE}:${failures}")
endif()
message(STATUS "vantrel.exe and vantrel print the same JSON for ${FILE} in ${run} runs")
