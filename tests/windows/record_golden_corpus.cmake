# Runs the native test program once with ZIVIROZO_GOLDEN_CORPUS set, so that
# every record its tests decode lands in the golden corpus. A failing native
# test is reported by its own ctest entry; this step fails only when no
# corpus came out.
get_filename_component(corpus_dir ${CORPUS} DIRECTORY)
file(MAKE_DIRECTORY ${corpus_dir})
file(REMOVE ${CORPUS})
execute_process(COMMAND ${CMAKE_COMMAND} -E env ZIVIROZO_GOLDEN_CORPUS=${CORPUS} ${TESTS}
                        --gtest_brief=1
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT EXISTS ${CORPUS})
  message(FATAL_ERROR "the native tests wrote no golden corpus to ${CORPUS} (exit ${result})")
endif()
file(SIZE ${CORPUS} size)
if(size EQUAL 0)
  message(FATAL_ERROR "the golden corpus ${CORPUS} is empty")
endif()
message(STATUS "golden corpus: ${size} bytes in ${CORPUS}")
