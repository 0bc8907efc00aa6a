# The tests only the Windows build has, included by tests/CMakeLists.txt in
# a Windows build: the windows suite (the PE module's export table and
# version block as the system reads them, the real dialog 104, 4-byte table
# elements), the binaries as objdump reads them, and the command-line host
# against its Linux build.
vantrel_test_suite(windows vantrel_plugin vantrel_loader version)

set(vantrel_pe_binaries "")
foreach(t Vantrel vantrelhost vantrel make_examples
          host_tests reader_tests builder_tests plugin_tests tools_tests windows_tests)
  if(TARGET ${t})
    list(APPEND vantrel_pe_binaries "$<TARGET_FILE:${t}>")
  endif()
endforeach()
list(JOIN vantrel_pe_binaries "|" vantrel_pe_binaries)
add_test(NAME windows_binaries_as_the_host_expects
  COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${CMAKE_OBJDUMP} -DMODULE=$<TARGET_FILE:Vantrel>
          -DBINARIES=${vantrel_pe_binaries}
          -P ${CMAKE_CURRENT_SOURCE_DIR}/windows/check_pe.cmake)
set_tests_properties(windows_binaries_as_the_host_expects PROPERTIES LABELS windows)

# The same JSON from vantrel.exe under Wine as from the Linux vantrel, for
# the same file and flags. VANTREL_LINUX_VANTREL names the Linux build's
# program (scripts/test-windows.sh passes it); without it the comparison is
# not registered.
set(VANTREL_LINUX_VANTREL "" CACHE FILEPATH "The Linux build's vantrel, to compare vantrel.exe with")
if(VANTREL_LINUX_VANTREL)
  foreach(example sample channels)
    add_test(NAME windows_cli_json_matches_linux_${example}
      COMMAND ${CMAKE_COMMAND} -DLINUX_VANTREL=${VANTREL_LINUX_VANTREL}
              -DWINDOWS_VANTREL=$<TARGET_FILE:vantrel> -DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}
              -DFILE=${PROJECT_SOURCE_DIR}/examples/${example}.mli
              -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/cli_json_${example}
              -P ${CMAKE_CURRENT_SOURCE_DIR}/windows/compare_cli_json.cmake)
    set_tests_properties(windows_cli_json_matches_linux_${example} PROPERTIES LABELS windows)
  endforeach()
else()
  message(STATUS "VANTREL_LINUX_VANTREL not set: vantrel.exe is not compared with the Linux vantrel")
endif()
