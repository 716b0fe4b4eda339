# zivirozo.dll under Wine, as tests of the native build.
#
# Fixtures, each a test of its own:
#   windows.golden_corpus   runs the native suite once, recording every record
#                           it decodes with the native result and pieces
#   windows.build.<arch>    cross-builds zivirozo.dll and dll_host.exe with mingw-w64
#   windows.wine_prefix     a fresh WINEPREFIX inside this build tree
# Then, for x86 and x64:
#   windows.dll_tables.<arch>  the DLL's exports and imports (objdump -p)
#   windows.dll_host.<arch>    dll_host.exe under Wine: handles, version
#                              resource, the whole golden corpus, threads
# and, for x64 (the x86 Wine runs under emulation on some machines, slowly):
#   windows.tool.x64           zivirozo.exe under Wine against the native tool
#   windows.tool.paths.x64     zivirozo.exe with Unicode and long paths, patterns,
#                              on the console
#   windows.log_example.x64    the log library's example of a Log, built with
#                              mingw-w64, against its native build
# and the Windows zip of both builds:
#   windows.zip                made and listed (the fixture of the next)
#   windows.zip_host.<arch>    the example host linked with the zip's import
#                              libraries, and the log example with its log
#                              libraries, run under Wine
# A machine that cannot build or run them fails these tests with the reason.
option(ZIVIROZO_WINDOWS_TESTS "Cross-build zivirozo.dll and test it under Wine" ON)
if(NOT ZIVIROZO_WINDOWS_TESTS)
  return()
endif()

set(windows_dir ${CMAKE_BINARY_DIR}/windows)
set(golden_corpus ${windows_dir}/golden-corpus.bin)
set(wine_prefix ${windows_dir}/wineprefix)
set(run_under_wine ${CMAKE_CURRENT_SOURCE_DIR}/run_under_wine.sh)

add_test(NAME windows.golden_corpus
         COMMAND ${CMAKE_COMMAND} -DTESTS=$<TARGET_FILE:zivirozo_tests> -DCORPUS=${golden_corpus}
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/record_golden_corpus.cmake)
set_tests_properties(windows.golden_corpus PROPERTIES FIXTURES_SETUP windows_golden_corpus)

add_test(NAME windows.wine_prefix COMMAND ${run_under_wine} prefix ${wine_prefix})
set_tests_properties(windows.wine_prefix PROPERTIES FIXTURES_SETUP windows_wine_prefix
                                                    TIMEOUT 600)

foreach(arch IN ITEMS x86 x64)
  if(arch STREQUAL "x86")
    set(triple i686-w64-mingw32)
    set(toolchain mingw-w64-i686.cmake)
  else()
    set(triple x86_64-w64-mingw32)
    set(toolchain mingw-w64-x86_64.cmake)
  endif()
  set(build_dir ${windows_dir}/${arch})
  # Both builds make the tool, which the zip holds; it is tested on x64 alone.
  if(TARGET zivirozo_cli)
    set(tools ON)
  else()
    set(tools OFF)
  endif()

  add_test(NAME windows.build.${arch}
           COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR} -DBINARY=${build_dir}
                   -DTOOLCHAIN=${PROJECT_SOURCE_DIR}/cmake/toolchains/${toolchain}
                   -DWARNINGS_AS_ERRORS=${ZIVIROZO_WARNINGS_AS_ERRORS}
                   -DGENERATOR=${CMAKE_GENERATOR} -DTOOLS=${tools}
                   -P ${CMAKE_CURRENT_SOURCE_DIR}/cross_build.cmake)
  set_tests_properties(windows.build.${arch} PROPERTIES FIXTURES_SETUP windows_build_${arch}
                                                        TIMEOUT 900)

  add_test(NAME windows.dll_tables.${arch}
           COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${triple}-objdump -DDLL=${build_dir}/src/zivirozo.dll
                   -P ${CMAKE_CURRENT_SOURCE_DIR}/check_dll_tables.cmake)
  set_tests_properties(windows.dll_tables.${arch} PROPERTIES FIXTURES_REQUIRED
                                                             windows_build_${arch})

  # Each architecture's host writes its files in its own build folder: the
  # two hosts may run at once, and a host opens its files for itself alone.
  add_test(NAME windows.dll_host.${arch}
           COMMAND ${run_under_wine} run ${wine_prefix} ${arch}
                   ${build_dir}/tests/windows/dll_host.exe ${build_dir}/src/zivirozo.dll
                   ${golden_corpus} ${build_dir})
  set_tests_properties(
    windows.dll_host.${arch}
    PROPERTIES FIXTURES_REQUIRED "windows_golden_corpus;windows_wine_prefix;windows_build_${arch}"
               TIMEOUT 1200
               FAIL_REGULAR_EXPRESSION "FAILED")
endforeach()

# The Windows zip, made from both cross builds, and its import libraries
# linked into the example host, run under Wine for both architectures.
if(TARGET zivirozo_cli AND TARGET print_events)
  set(zip_dir ${windows_dir}/zip)
  add_test(NAME windows.zip
           COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR} -DVERSION=${PROJECT_VERSION}
                   -Dx86_BUILD=${windows_dir}/x86 -Dx64_BUILD=${windows_dir}/x64 -DWORK=${zip_dir}
                   -P ${CMAKE_CURRENT_SOURCE_DIR}/package_zip.cmake)
  set_tests_properties(windows.zip PROPERTIES FIXTURES_SETUP windows_zip
                                              FIXTURES_REQUIRED "windows_build_x86;windows_build_x64")
  set(log_example "")
  if(TARGET list_adapter_events)
    set(log_example $<TARGET_FILE:list_adapter_events>)
  endif()
  foreach(arch IN ITEMS x86 x64)
    add_test(NAME windows.zip_host.${arch}
             COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/zip_host.sh ${arch}
                     ${zip_dir}/zivirozo-${PROJECT_VERSION}-windows.zip ${run_under_wine} ${wine_prefix}
                     $<TARGET_FILE:print_events> ${PROJECT_SOURCE_DIR} ${windows_dir}/zip-host-${arch}
                     ${log_example})
    set_tests_properties(windows.zip_host.${arch}
                         PROPERTIES FIXTURES_REQUIRED "windows_zip;windows_wine_prefix" TIMEOUT 600)
  endforeach()
endif()

# The tool: the native build writes the input, runs the native tool on it,
# and compares what zivirozo.exe writes under Wine.
if(TARGET zivirozo_cli AND TARGET zivirozo_logwriter)
  add_executable(ansi_records_log ansi_records_log.cpp)
  target_link_libraries(ansi_records_log PRIVATE zivirozo_logwriter zivirozo_host)
  zivirozo_tool_warnings(ansi_records_log)

  add_test(NAME windows.tool.x64
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tool_under_wine.sh ${run_under_wine} ${wine_prefix}
                   $<TARGET_FILE:zivirozo_cli> ${windows_dir}/x64/src/zivirozo.exe
                   $<TARGET_FILE:ansi_records_log> $<TARGET_FILE:zivirozo_mklog>
                   ${PROJECT_SOURCE_DIR}/examples/system-sample.evtx
                   ${windows_dir}/tool)
  set_tests_properties(windows.tool.x64
                       PROPERTIES FIXTURES_REQUIRED "windows_wine_prefix;windows_build_x64"
                                  TIMEOUT 600)

  # Unicode and long paths, patterns, the console.
  add_test(NAME windows.tool.paths.x64
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tool_paths_under_wine.sh ${run_under_wine}
                   ${wine_prefix} $<TARGET_FILE:zivirozo_cli> ${windows_dir}/x64/src/zivirozo.exe
                   $<TARGET_FILE:ansi_records_log> $<TARGET_FILE:zivirozo_mklog>
                   ${windows_dir}/x64/tests/windows/console_code_page.exe
                   ${windows_dir}/tool-paths)
  set_tests_properties(windows.tool.paths.x64
                       PROPERTIES FIXTURES_REQUIRED "windows_wine_prefix;windows_build_x64"
                                  TIMEOUT 600)
endif()

if(TARGET zivirozo_cli AND TARGET zivirozo_mklog AND TARGET list_adapter_events)
  add_test(NAME windows.log_example.x64
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/log_example_under_wine.sh ${run_under_wine}
                   ${wine_prefix} $<TARGET_FILE:list_adapter_events>
                   ${windows_dir}/x64/src/list_adapter_events.exe
                   $<TARGET_FILE:zivirozo_mklog> ${windows_dir}/log-example)
  set_tests_properties(windows.log_example.x64
                       PROPERTIES FIXTURES_REQUIRED "windows_wine_prefix;windows_build_x64"
                                  TIMEOUT 600)
endif()
