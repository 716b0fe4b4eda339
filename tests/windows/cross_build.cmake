# Configures (once, and again when TOOLS changes) and builds one mingw-w64
# cross build of zivirozo.dll and its test host, with TOOLS=ON also zivirozo.exe.
set(cached_tools "")
if(EXISTS ${BINARY}/CMakeCache.txt)
  file(STRINGS ${BINARY}/CMakeCache.txt cached_tools REGEX "^ZIVIROZO_BUILD_TOOLS:BOOL=")
endif()
if(NOT cached_tools STREQUAL "ZIVIROZO_BUILD_TOOLS:BOOL=${TOOLS}")
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${BINARY} -G ${GENERATOR}
                          -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN}
                          -DCMAKE_BUILD_TYPE=RelWithDebInfo
                          # Line tables alone: Wine's backtraces still name
                          # files and lines, and the builds compile faster
                          # (scripts/package.sh makes the zip's own, stripped).
                          "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
                          "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
                          -DZIVIROZO_WARNINGS_AS_ERRORS=${WARNINGS_AS_ERRORS}
                          -DZIVIROZO_BUILD_TOOLS=${TOOLS}
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    file(REMOVE ${BINARY}/CMakeCache.txt)
    message(FATAL_ERROR "configuring the cross build failed (is mingw-w64 installed? "
                        "scripts/install-deps.sh installs it)")
  endif()
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the cross build in ${BINARY} failed")
endif()
