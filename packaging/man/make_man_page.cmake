# Makes zivirozo.1 from the tool's --help with help2man, and the include file
# for what --help has no room for; run with cmake -P:
#   -DHELP2MAN=path -DTOOL=path -DINCLUDE=file.h2m -DOUTPUT=zivirozo.1 -DDATE_EPOCH=seconds
#   [-DFIELDS=docs/tool.md]
# The date is fixed (the package's changelog's), so that every build makes the
# same page. With FIELDS, the page's JSON FIELDS section is made from that
# page's tables "JSON fields" and "Summary fields", which the docs' check
# compares with what the tool writes: the fields are described there alone.
foreach(name IN ITEMS HELP2MAN TOOL INCLUDE OUTPUT DATE_EPOCH)
  if(NOT DEFINED ${name})
    message(FATAL_ERROR "make_man_page.cmake: ${name} not given")
  endif()
endforeach()

# The rows of the Markdown table under the heading "## HEADING" of FIELDS, as
# man page entries: the first cell's names in bold, then the second cell.
function(fields_table_as_man heading out)
  file(STRINGS ${FIELDS} lines ENCODING UTF-8)
  set(in_section OFF)
  set(rows 0)
  set(man "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^#+ ")
      if(line STREQUAL "## ${heading}")
        set(in_section ON)
      else()
        set(in_section OFF)
      endif()
    elseif(in_section AND line MATCHES "^\\|")
      math(EXPR rows "${rows} + 1")
      if(rows LESS_EQUAL 2)  # the header and the rule under it
        continue()
      endif()
      string(REPLACE "\\|" "@PIPE@" line "${line}")
      string(REGEX MATCH "^\\|([^|]*)\\|([^|]*)\\|" cells "${line}")
      set(names "${CMAKE_MATCH_1}")
      set(text "${CMAKE_MATCH_2}")
      foreach(part IN ITEMS names text)
        string(STRIP "${${part}}" value)
        string(REPLACE "@PIPE@" "|" value "${value}")
        string(REGEX REPLACE "\\[([^]]*)\\]\\([^)]*\\)" "\\1" value "${value}")  # a link: its text
        string(REPLACE "\\" "\\e" value "${value}")
        string(REPLACE "-" "\\-" value "${value}")
        string(REGEX REPLACE "`([^`]*)`" "\\\\fB\\1\\\\fR" value "${value}")
        set(${part} "${value}")
      endforeach()
      string(APPEND man ".TP\n\\&${names}\n\\&${text}\n")
    endif()
  endforeach()
  if(rows LESS 3)
    message(FATAL_ERROR "make_man_page.cmake: no table under \"## ${heading}\" in ${FIELDS}")
  endif()
  set(${out} "${man}" PARENT_SCOPE)
endfunction()

set(include ${INCLUDE})
if(DEFINED FIELDS)
  fields_table_as_man("JSON fields" events)
  fields_table_as_man("Summary fields" summary)
  file(READ ${INCLUDE} text)
  string(APPEND text "\n[JSON FIELDS]\nWith\n.BR \"\\-\\-format json\" ,\none object per record:\n"
                     "${events}.PP\nWith\n.B \"\\-\\-summary \\-\\-format json\"\n"
                     "each summary line is an object of its own:\n${summary}")
  set(include ${OUTPUT}.h2m)
  file(WRITE ${include} "${text}")
endif()

set(ENV{SOURCE_DATE_EPOCH} ${DATE_EPOCH})
set(ENV{LC_ALL} C.UTF-8)
execute_process(
  COMMAND ${HELP2MAN} --no-info --no-discard-stderr --section=1 --manual=User\ Commands
          --include=${include} --output=${OUTPUT}.new ${TOOL}
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "help2man ${TOOL} failed (${result})")
endif()

# --help ends with its exit codes, which help2man puts in OPTIONS: they are
# the page's EXIT STATUS section, before EXAMPLES (or at the end).
file(READ ${OUTPUT}.new page)
string(FIND "${page}" ".SS \"Exit codes:\"\n" start)
if(NOT start EQUAL -1)
  string(SUBSTRING "${page}" ${start} -1 rest)
  string(REGEX MATCH "\n\\.S[HS] " next "${rest}")
  string(FIND "${rest}" "${next}" end)
  string(SUBSTRING "${page}" 0 ${start} head)
  string(SUBSTRING "${rest}" 0 ${end} codes)
  string(REPLACE ".SS \"Exit codes:\"" ".SH \"EXIT STATUS\"" codes "${codes}")
  string(SUBSTRING "${rest}" ${end} -1 tail)
  string(SUBSTRING "${tail}" 1 -1 tail)
  set(page "${head}${tail}")
  string(FIND "${page}" ".SH EXAMPLES\n" examples)
  if(examples EQUAL -1)
    string(APPEND page "${codes}\n")
  else()
    string(SUBSTRING "${page}" 0 ${examples} head)
    string(SUBSTRING "${page}" ${examples} -1 tail)
    set(page "${head}${codes}\n${tail}")
  endif()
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
if(DEFINED FIELDS)
  file(REMOVE ${include})
endif()
