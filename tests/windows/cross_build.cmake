# Configures (once) and builds one mingw-w64 cross build of zivirozo.dll and
# its test host.
if(NOT EXISTS ${BINARY}/CMakeCache.txt)
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${BINARY} -G ${GENERATOR}
                          -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN}
                          -DCMAKE_BUILD_TYPE=RelWithDebInfo
                          -DZIVIROZO_WARNINGS_AS_ERRORS=${WARNINGS_AS_ERRORS}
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
