# The DLL as the Windows loader sees it: PrintHalvorenEvent exported by its
# plain name, and imports from the system alone.
execute_process(COMMAND ${OBJDUMP} -p ${DLL} OUTPUT_VARIABLE tables RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${DLL} failed")
endif()

string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${tables}")
message(STATUS "${DLL}: ${imports}")
if(NOT imports STREQUAL "DLL Name: KERNEL32.dll;DLL Name: msvcrt.dll")
  message(FATAL_ERROR "imports must be KERNEL32.dll and msvcrt.dll only, found: ${imports}")
endif()

foreach(export IN ITEMS PrintHalvorenEvent zivirozo_decode zivirozo_decode_event zivirozo_version)
  if(NOT tables MATCHES "\\] ${export}\n")
    message(FATAL_ERROR "${export} is not exported by its undecorated name")
  endif()
endforeach()
if(tables MATCHES "\\[[ 0-9]+\\] _?PrintHalvorenEvent@")
  message(FATAL_ERROR "PrintHalvorenEvent is exported with a stdcall decoration")
endif()
