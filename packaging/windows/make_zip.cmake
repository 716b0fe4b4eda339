# Lays out the Windows zip from the installs of the x86 and x64 cross builds:
#
#   zivirozo-VERSION-windows/
#     x86/ x64/   zivirozo.dll, zivirozo.exe, libzivirozo.dll.a (MinGW) and
#                 zivirozo.lib (MSVC, made here from zivirozo.def with dlltool);
#                 the log library for MinGW's g++: libzivirozo-logs.a and
#                 libzivirozo-logs-base.a
#     include/zivirozo/zivirozo.h and version.h, logs.h and logs/, README.md, LICENSE, docs/ (the pages README.md links to)
#
#   cmake -DSOURCE=REPO -DVERSION=V -DX86=PREFIX -DX64=PREFIX -DOUTPUT=FILE.zip -P make_zip.cmake
cmake_minimum_required(VERSION 3.25)
foreach(variable IN ITEMS SOURCE VERSION X86 X64 OUTPUT)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "make_zip.cmake: -D${variable}=... is missing")
  endif()
endforeach()

set(def_file ${SOURCE}/packaging/windows/zivirozo.def)
set(top zivirozo-${VERSION}-windows)
cmake_path(ABSOLUTE_PATH OUTPUT NORMALIZE)
cmake_path(GET OUTPUT PARENT_PATH output_dir)
set(staging ${OUTPUT}.staging)
file(REMOVE_RECURSE ${staging})
file(REMOVE ${OUTPUT})

# The exports the .def names, which the MSVC import library will offer.
file(STRINGS ${def_file} def_lines)
set(def_exports "")
set(in_exports OFF)
foreach(line IN LISTS def_lines)
  string(STRIP "${line}" line)
  if(line MATCHES "^EXPORTS")
    set(in_exports ON)
  elseif(in_exports AND line MATCHES "^([A-Za-z_][A-Za-z0-9_]*)")
    list(APPEND def_exports ${CMAKE_MATCH_1})
  endif()
endforeach()
list(SORT def_exports)

foreach(arch IN ITEMS x86 x64)
  if(arch STREQUAL "x86")
    set(prefix ${X86})
    set(triple i686-w64-mingw32)
    set(machine i386)
  else()
    set(prefix ${X64})
    set(triple x86_64-w64-mingw32)
    set(machine i386:x86-64)
  endif()
  set(folder ${staging}/${top}/${arch})
  file(MAKE_DIRECTORY ${folder})
  foreach(file IN ITEMS bin/zivirozo.dll bin/zivirozo.exe lib/libzivirozo.dll.a
                       lib/libzivirozo-logs.a lib/libzivirozo-logs-base.a)
    if(NOT EXISTS ${prefix}/${file})
      message(FATAL_ERROR "make_zip.cmake: ${prefix}/${file} is missing (install the ${arch} "
                          "cross build, with the tool, into ${prefix} first)")
    endif()
    file(COPY ${prefix}/${file} DESTINATION ${folder})
  endforeach()

  # A .def that drifts from the DLL would give MSVC users a .lib that fails
  # at link or load time.
  execute_process(COMMAND ${triple}-objdump -p ${folder}/zivirozo.dll OUTPUT_VARIABLE tables
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "make_zip.cmake: ${triple}-objdump -p ${folder}/zivirozo.dll failed")
  endif()
  string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table[^\n]*\n(([ \t]+\\[[ 0-9]+\\][^\n]*\n)*)"
         table "${tables}")
  string(REGEX REPLACE "[ \t]*\\[[ 0-9]+\\] ([^\n]+)\n" "\\1;" dll_exports "${CMAKE_MATCH_1}")
  list(FILTER dll_exports EXCLUDE REGEX "^$")
  list(SORT dll_exports)
  if(NOT dll_exports STREQUAL def_exports)
    message(FATAL_ERROR "make_zip.cmake: ${arch} zivirozo.dll exports '${dll_exports}', "
                        "${def_file} names '${def_exports}'")
  endif()

  # Run where the .lib goes: dlltool names the members after the output path.
  execute_process(COMMAND ${triple}-dlltool --machine ${machine} --input-def ${def_file}
                          --dllname zivirozo.dll --output-lib zivirozo.lib
                  WORKING_DIRECTORY ${folder} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "make_zip.cmake: ${triple}-dlltool could not make the ${arch} zivirozo.lib")
  endif()
endforeach()

file(COPY ${SOURCE}/include/zivirozo/zivirozo.h ${SOURCE}/include/zivirozo/version.h
          ${SOURCE}/include/zivirozo/logs.h ${SOURCE}/include/zivirozo/logs
     DESTINATION ${staging}/${top}/include/zivirozo)
file(COPY ${SOURCE}/README.md ${SOURCE}/LICENSE DESTINATION ${staging}/${top})
file(COPY ${SOURCE}/docs DESTINATION ${staging}/${top})

file(MAKE_DIRECTORY ${output_dir})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${OUTPUT} --format=zip ${top}
                WORKING_DIRECTORY ${staging} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "make_zip.cmake: could not write ${OUTPUT}")
endif()
file(REMOVE_RECURSE ${staging})
message(STATUS "Windows package: ${OUTPUT}")
