# Applies ZIVIROZO_SANITIZE to everything built, and with the fuzzers on,
# instruments everything for libFuzzer's coverage feedback.
if(ZIVIROZO_SANITIZE)
  add_compile_options(-fsanitize=${ZIVIROZO_SANITIZE} -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${ZIVIROZO_SANITIZE})
endif()
if(ZIVIROZO_BUILD_FUZZERS)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "the fuzz targets need clang (configure with CMAKE_CXX_COMPILER=clang++)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
