# Warnings every target of the project compiles with.
function(zivirozo_warnings target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4)
    if(ZIVIROZO_WARNINGS_AS_ERRORS)
      target_compile_options(${target} PRIVATE /WX)
    endif()
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
                                              -Wsign-conversion -Wcast-align -Wnon-virtual-dtor
                                              -Wold-style-cast -Wformat=2)
    if(ZIVIROZO_WARNINGS_AS_ERRORS)
      target_compile_options(${target} PRIVATE -Werror)
    endif()
  endif()
endfunction()


# Tests, tools and benchmarks: the usual warnings, as errors, without the
# conversion checks that guard the decoding code itself.
function(zivirozo_tool_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow)
  if(ZIVIROZO_WARNINGS_AS_ERRORS)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
