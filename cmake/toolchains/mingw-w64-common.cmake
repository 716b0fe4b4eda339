# The part of the mingw-w64 toolchain files that both targets share.
#
# The win32 thread model is preferred where Debian installs both: nothing in
# the library uses threads, and it keeps libwinpthread out of the link.
foreach(tool IN ITEMS gcc g++)
  find_program(ZIVIROZO_MINGW_${tool} NAMES ${ZIVIROZO_MINGW_TRIPLE}-${tool}-win32
                                            ${ZIVIROZO_MINGW_TRIPLE}-${tool} REQUIRED)
endforeach()
set(CMAKE_C_COMPILER ${ZIVIROZO_MINGW_gcc})
set(CMAKE_CXX_COMPILER ${ZIVIROZO_MINGW_g++})
set(CMAKE_RC_COMPILER ${ZIVIROZO_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${ZIVIROZO_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
