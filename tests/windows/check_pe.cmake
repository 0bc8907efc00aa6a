# Reads the Windows build's PE files with objdump, as a host's loader and a
# person installing the module would see them:
#   cmake -DOBJDUMP=... -DMODULE=Vantrel.dli "-DBINARIES=a.exe|b.dll|..." -P check_pe.cmake
# - the module's export directory names it Vantrel.dli and holds exactly the
#   five functions, ordinal base 1, ordinals 1 to 5 in the host's order, with
#   LibNumberClasses (2) and CanAutoDefer (5) at one address and every other
#   export at an address of its own;
# - the module carries a dialog 104 and a version block 1 in its resources;
# - every binary is a 32-bit PE and imports only system DLLs and the host
#   DLL: no DLL of the compiler's run time is needed beside them.

cmake_minimum_required(VERSION 3.20)

function(objdump_p file out)
  execute_process(COMMAND ${OBJDUMP} -p ${file} OUTPUT_VARIABLE text RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} -p ${file} failed")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

set(failures "")
macro(fail what)
  string(APPEND failures "\n  ${what}")
endmacro()

objdump_p(${MODULE} dump)

# The export directory.
if(NOT dump MATCHES "Name[ \t]+[0-9a-f]+ Vantrel\\.dli\n")
  fail("the export directory does not name the module Vantrel.dli")
endif()
if(NOT dump MATCHES "Ordinal Base[ \t]+1\n")
  fail("the ordinal base is not 1")
endif()
string(REGEX MATCHALL "\\[ *[0-9]+\\] \\+base\\[ *[0-9]+\\] +[0-9a-f]+ Export RVA" address_rows "${dump}")
set(ordinals "")
foreach(row IN LISTS address_rows)
  string(REGEX REPLACE ".*\\+base\\[ *([0-9]+)\\] +([0-9a-f]+) .*" "\\1;\\2" pair "${row}")
  list(GET pair 0 ordinal)
  list(GET pair 1 rva)
  list(APPEND ordinals ${ordinal})
  set(rva_${ordinal} ${rva})
endforeach()
if(NOT ordinals STREQUAL "1;2;3;4;5")
  fail("the export address table has the ordinals [${ordinals}], not [1;2;3;4;5]")
endif()

# The name table: "[   i] Name", i counted from the ordinal base.
string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table\n(([ \t]+\\[ *[0-9]+\\] [A-Za-z_0-9@]+\n)*)" _ "${dump}")
string(REGEX MATCHALL "\\[ *[0-9]+\\] [A-Za-z_0-9@]+" name_rows "${CMAKE_MATCH_1}")
set(names "")
foreach(row IN LISTS name_rows)
  string(REGEX REPLACE "\\[ *([0-9]+)\\] (.*)" "\\1;\\2" pair "${row}")
  list(GET pair 0 index)
  list(GET pair 1 name)
  math(EXPR ordinal "${index} + 1")
  list(APPEND names "${name}@${ordinal}")
endforeach()
list(SORT names)
set(expected_names CanAutoDefer@5 LibClassDesc@3 LibDescription@1 LibNumberClasses@2 LibVersion@4)
if(NOT names STREQUAL expected_names)
  fail("the exported names are [${names}], not [${expected_names}]")
endif()

if(ordinals STREQUAL "1;2;3;4;5")
  if(NOT rva_2 STREQUAL rva_5)
    fail("LibNumberClasses (2) is at ${rva_2} but CanAutoDefer (5) at ${rva_5}: not one function")
  endif()
  foreach(a 1 2 3 4)
    foreach(b 1 2 3 4)
      if(a LESS b AND rva_${a} STREQUAL rva_${b})
        fail("exports ${a} and ${b} share the address ${rva_${a}}")
      endif()
    endforeach()
  endforeach()
endif()

# The resources: type 5 (dialog) with name 104 (0x68), type 16 (version)
# with name 1.
if(NOT dump MATCHES "Entry: ID: 0x000005, Value: 0x[0-9a-f]+\n[^\n]*Name Table[^\n]*\n[0-9a-f]+[ \t]+Entry: ID: 0x000068,")
  fail("the module has no dialog 104 among its resources")
endif()
if(NOT dump MATCHES "Entry: ID: 0x000010, Value: 0x[0-9a-f]+\n[^\n]*Name Table[^\n]*\n[0-9a-f]+[ \t]+Entry: ID: 0x000001,")
  fail("the module has no version block 1 among its resources")
endif()

# What each binary needs at run time.
set(allowed_dlls kernel32.dll msvcrt.dll user32.dll gdi32.dll advapi32.dll shell32.dll
    ole32.dll version.dll comctl32.dll libvantrelhost.dll)
string(REPLACE "|" ";" BINARIES "${BINARIES}")
foreach(binary IN LISTS BINARIES)
  objdump_p(${binary} text)
  get_filename_component(short ${binary} NAME)
  if(NOT text MATCHES "file format pei-i386" OR NOT text MATCHES "Magic[ \t]+010b")
    fail("${short} is not a 32-bit PE file")
  endif()
  string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${text}")
  foreach(entry IN LISTS imports)
    string(REGEX REPLACE "DLL Name: " "" dll "${entry}")
    string(STRIP "${dll}" dll)
    string(TOLOWER "${dll}" dll_lower)
    if(NOT dll_lower IN_LIST allowed_dlls)
      fail("${short} needs ${dll}, which is neither a system DLL nor the host's")
    endif()
  endforeach()
endforeach()

if(failures)
  message(FATAL_ERROR "The Windows binaries are not as the host expects:${failures}")
endif()
list(LENGTH BINARIES count)
message(STATUS "Vantrel.dli: five exports, ordinals 1 to 5, 2 and 5 one function; ${count} binaries need no compiler run time")
