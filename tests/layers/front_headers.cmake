# With a front's include path (the file INCLUDES, a CMake list): every public
# header compiles, together; no private header is found, by the name a file
# of the log library or the decoder gives it.
#   cmake -DCOMPILER=c++ -DINCLUDES=FILE -DROOT=SOURCE_DIR -DWORK=DIR -P front_headers.cmake
file(READ ${INCLUDES} includes)
list(TRANSFORM includes PREPEND -I)
file(MAKE_DIRECTORY ${WORK})

file(GLOB_RECURSE public RELATIVE ${ROOT}/include ${ROOT}/include/zivirozo/*.h)
set(source "")
foreach(header IN LISTS public)
  string(APPEND source "#include \"${header}\"\n")
endforeach()
file(WRITE ${WORK}/public.cpp "${source}")
execute_process(COMMAND ${COMPILER} -std=c++20 -fsyntax-only ${includes} ${WORK}/public.cpp
                RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the public headers do not compile with this front's include path:\n${errors}")
endif()

# The log library's headers by their names from the source root; the
# decoder's by theirs from src/ and from the root.
file(GLOB_RECURSE library RELATIVE ${ROOT} ${ROOT}/logs/*.h)
file(GLOB_RECURSE decoder RELATIVE ${ROOT}/src ${ROOT}/src/*.h)
set(private ${library} ${decoder})
list(TRANSFORM decoder PREPEND src/)
list(APPEND private ${decoder})
set(reached "")
foreach(header IN LISTS private)
  file(WRITE ${WORK}/private.cpp "#include \"${header}\"\n")
  execute_process(COMMAND ${COMPILER} -std=c++20 -E ${includes} ${WORK}/private.cpp
                  RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
  if(result EQUAL 0)
    list(APPEND reached ${header})
  endif()
endforeach()
list(LENGTH private count)
if(count LESS 50)
  message(FATAL_ERROR "found ${count} private headers under ${ROOT}: not the source tree?")
endif()
if(reached)
  list(JOIN reached "\n  " reached)
  message(FATAL_ERROR "this front reaches private headers:\n  ${reached}")
endif()
message(STATUS "${count} private headers out of reach, the public ones compile")
