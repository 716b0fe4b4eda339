# Makes zivirozo.1 from the tool's --help with help2man, and the include file
# for what --help has no room for; run with cmake -P:
#   -DHELP2MAN=path -DTOOL=path -DINCLUDE=file.h2m -DOUTPUT=zivirozo.1 -DDATE_EPOCH=seconds
# The date is fixed (the package's changelog's), so that every build makes the
# same page.
foreach(name IN ITEMS HELP2MAN TOOL INCLUDE OUTPUT DATE_EPOCH)
  if(NOT DEFINED ${name})
    message(FATAL_ERROR "make_man_page.cmake: ${name} not given")
  endif()
endforeach()

set(ENV{SOURCE_DATE_EPOCH} ${DATE_EPOCH})
set(ENV{LC_ALL} C.UTF-8)
execute_process(
  COMMAND ${HELP2MAN} --no-info --no-discard-stderr --section=1 --manual=User\ Commands
          --include=${INCLUDE} --output=${OUTPUT}.new ${TOOL}
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "help2man ${TOOL} failed (${result})")
endif()

# --help ends with its exit codes in short; the page has its own EXIT STATUS
# section in full, so help's short list is left out of OPTIONS.
file(READ ${OUTPUT}.new page)
string(FIND "${page}" ".SS \"Exit codes:\"\n" start)
if(NOT start EQUAL -1)
  string(SUBSTRING "${page}" ${start} -1 rest)
  string(REGEX MATCH "\n\\.S[HS] " next "${rest}")
  string(FIND "${rest}" "${next}" end)
  string(SUBSTRING "${page}" 0 ${start} head)
  string(SUBSTRING "${rest}" ${end} -1 tail)
  string(SUBSTRING "${tail}" 1 -1 tail)
  set(page "${head}${tail}")
endif()

# A /pattern/ block of the include that matched no option of --help (an option
# renamed, say) would be left out without a word: each block's first line of
# text must be on the page.
file(STRINGS ${INCLUDE} include_lines)
set(pattern "")
foreach(line IN LISTS include_lines)
  if(line MATCHES "^/.*/[ims]*$")
    set(pattern "${line}")
  elseif(pattern AND NOT line MATCHES "^\\.(IP|PP|TP)$" AND NOT line STREQUAL "")
    string(FIND "${page}" "${line}" found)
    if(found EQUAL -1)
      message(FATAL_ERROR "${INCLUDE}: ${pattern} matches no option paragraph of ${TOOL} --help")
    endif()
    set(pattern "")
  endif()
endforeach()

file(WRITE ${OUTPUT} "${page}")
file(REMOVE ${OUTPUT}.new)
