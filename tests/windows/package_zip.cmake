# The Windows zip as scripts/package.sh makes it, from the x86 and x64 cross
# builds of these tests: each installed, then laid out by make_zip.cmake; the
# zip must hold exactly the files users are promised.
#
#   cmake -DSOURCE=REPO -DVERSION=V -Dx86_BUILD=DIR -Dx64_BUILD=DIR -DWORK=DIR -P package_zip.cmake
set(zip ${WORK}/zivirozo-${VERSION}-windows.zip)
file(REMOVE_RECURSE ${WORK})
foreach(arch IN ITEMS x86 x64)
  execute_process(COMMAND ${CMAKE_COMMAND} --install ${${arch}_BUILD} --strip
                          --prefix ${WORK}/stage/${arch}
                  OUTPUT_QUIET RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install ${${arch}_BUILD} failed")
  endif()
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE=${SOURCE} -DVERSION=${VERSION}
                        -DX86=${WORK}/stage/x86 -DX64=${WORK}/stage/x64 -DOUTPUT=${zip}
                        -P ${SOURCE}/packaging/windows/make_zip.cmake
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "make_zip.cmake failed")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -E tar tf ${zip} OUTPUT_VARIABLE listing
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cannot list ${zip}")
endif()
string(REGEX REPLACE "\n$" "" listing "${listing}")
string(REPLACE "\n" ";" files "${listing}")
list(FILTER files EXCLUDE REGEX "/$")
list(SORT files)
set(top zivirozo-${VERSION}-windows)
set(expected ${top}/LICENSE ${top}/README.md ${top}/include/zivirozo/version.h
             ${top}/include/zivirozo/zivirozo.h ${top}/include/zivirozo/logs.h)
file(GLOB log_headers RELATIVE ${SOURCE}/include ${SOURCE}/include/zivirozo/logs/*.h)
foreach(header IN LISTS log_headers)
  list(APPEND expected ${top}/include/${header})
endforeach()
foreach(page IN ITEMS architecture.md cluster.md install.md library.md page.md python.md speed.md testing.md tool.md web-overview-and-timeline.png windows.md)
  list(APPEND expected ${top}/docs/${page})
endforeach()
foreach(arch IN ITEMS x86 x64)
  foreach(file IN ITEMS zivirozo.dll zivirozo.exe libzivirozo.dll.a zivirozo.lib
                        libzivirozo-logs.a libzivirozo-logs-base.a)
    list(APPEND expected ${top}/${arch}/${file})
  endforeach()
endforeach()
list(SORT expected)
list(JOIN files "\n  " shown)
message(STATUS "${zip}:\n  ${shown}")
if(NOT files STREQUAL expected)
  message(FATAL_ERROR "the zip holds '${files}', expected '${expected}'")
endif()
