# Makes one of the files that the packages carry beside the program, from
# its source in the repository, at build time (CMakeLists.txt, Installing):
#   cmake -DKIND=KIND -DSOURCE=FILE -DOUTPUT=FILE [-DTOOL=PROGRAM] [-DVERSION=V]
#         [-DMAINTAINER=NAME] -P cmake/package_text.cmake
# KIND is one of
#   copyright  the MIT license SOURCE as a machine-readable debian/copyright file
#   gzip       SOURCE compressed by TOOL (gzip) as Debian wants it: -9, and -n,
#              without the file's name and time, so that every build gives
#              the same bytes
#   changelog  CHANGELOG.md SOURCE as Debian's changelog (OUTPUT without its
#              .gz), and that gzipped as above (OUTPUT):
#              each section "## VERSION - YYYY-MM-DD" an entry, its text
#              indented, signed by MAINTAINER on that day; the newest
#              VERSION must be the project's, VERSION. A package of its own
#              making (no Debian revision) has no other changelog, and
#              Debian's tools read this one as that.
#   crlf       SOURCE with CR LF line ends, for Notepad; a text with letters
#              beyond ASCII (UTF-8) begins with a byte order mark, without
#              which the Notepads before Windows 10 read it in the ANSI code
#              page
#   readme     README.md SOURCE as crlf, for the Windows zip: the manual page
#              named by the file the zip holds it in, MANUAL.txt, where the
#              Linux text says `man dvisitor`
#   manual     the manual page SOURCE rendered as plain text by TOOL (groff),
#              without bold or underlining, with CR LF line ends

foreach(var KIND SOURCE OUTPUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "package_text.cmake: ${var} is not given")
  endif()
endforeach()
get_filename_component(directory "${OUTPUT}" DIRECTORY)
file(MAKE_DIRECTORY "${directory}")

# TEXT with CR LF line ends, written to OUTPUT.
function(write_crlf text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  if(text MATCHES "[^\t\r\n -~]")
    string(ASCII 239 187 191 mark)
    string(PREPEND text "${mark}")
  endif()
  file(WRITE "${OUTPUT}" "${text}")
endfunction()

# SOURCE compressed by TOOL into OUTPUT.
function(write_gzip source)
  execute_process(COMMAND "${TOOL}" -9 -n -c "${source}" OUTPUT_FILE "${OUTPUT}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    file(REMOVE "${OUTPUT}")
    message(FATAL_ERROR "${TOOL} -9 -n ${source}: ${status}")
  endif()
endfunction()

# The day YYYY-MM-DD in the form of Debian's changelog (RFC 2822), at midnight UTC.
function(changelog_date day result)
  if(NOT day MATCHES "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$")
    message(FATAL_ERROR "${SOURCE}: ${day} is no day YYYY-MM-DD")
  endif()
  set(y ${CMAKE_MATCH_1})
  set(m ${CMAKE_MATCH_2})
  set(d ${CMAKE_MATCH_3})
  # Days since 1970-01-01, a Thursday, counted in years from March on.
  if(m LESS_EQUAL 2)
    math(EXPR y "${y} - 1")
  endif()
  math(EXPR days "${y} * 365 + ${y} / 4 - ${y} / 100 + ${y} / 400
                  + (153 * ((${m} + 9) % 12) + 2) / 5 + ${d} - 1 - 719468")
  math(EXPR weekday "(${days} + 4) % 7")
  set(weekdays Sun Mon Tue Wed Thu Fri Sat)
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  list(GET weekdays ${weekday} weekday)
  math(EXPR month "${CMAKE_MATCH_2} - 1")
  list(GET months ${month} month)
  set(${result} "${weekday}, ${d} ${month} ${CMAKE_MATCH_1} 00:00:00 +0000" PARENT_SCOPE)
endfunction()

if(KIND STREQUAL "copyright")
  file(READ "${SOURCE}" license)
  if(NOT license MATCHES "Copyright \\(c\\) ([^\n]+)\n")
    message(FATAL_ERROR "${SOURCE}: no line \"Copyright (c) YEAR HOLDER\"")
  endif()
  set(holder "${CMAKE_MATCH_1}")
  if(NOT license MATCHES "(Permission is hereby granted.*[^\n])\n*$")
    message(FATAL_ERROR "${SOURCE}: not the MIT license's text")
  endif()
  set(terms "${CMAKE_MATCH_1}")
  # The license's text as a field's continuation lines: each line after a
  # blank, an empty line as " .".
  string(REGEX REPLACE "\n\n" "\n.\n" terms "${terms}")
  string(REPLACE "\n" "\n " terms "${terms}")
  # The MIT license of this text is "Expat" among Debian's license names.
  file(WRITE "${OUTPUT}" "\
Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: dvisitor

Files: *
Copyright: ${holder}
License: Expat
 ${terms}
")
elseif(KIND STREQUAL "gzip")
  write_gzip("${SOURCE}")
elseif(KIND STREQUAL "changelog")
  file(READ "${SOURCE}" text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(FIND "\n${text}" "\n## " at)
  if(at LESS 0)
    message(FATAL_ERROR "${SOURCE}: no section \"## VERSION - YYYY-MM-DD\"")
  endif()
  string(SUBSTRING "\n${text}" ${at} -1 text)
  set(entries "")
  while(NOT text STREQUAL "")
    # text begins with a section's "\n## ".
    string(SUBSTRING "${text}" 4 -1 text)
    string(FIND "${text}" "\n## " next)
    if(next LESS 0)
      set(section "${text}")
      set(text "")
    else()
      string(SUBSTRING "${text}" 0 ${next} section)
      string(SUBSTRING "${text}" ${next} -1 text)
    endif()
    string(FIND "${section}\n" "\n" end)
    string(SUBSTRING "${section}" 0 ${end} heading)
    string(SUBSTRING "${section}\n" ${end} -1 body)
    if(NOT heading MATCHES "^([0-9][^ ]*) - ([^ ]+)$")
      message(FATAL_ERROR "${SOURCE}: \"## ${heading}\" is no \"## VERSION - YYYY-MM-DD\"")
    endif()
    set(version ${CMAKE_MATCH_1})
    changelog_date(${CMAKE_MATCH_2} date)
    if(entries STREQUAL "" AND DEFINED VERSION AND NOT version STREQUAL VERSION)
      message(FATAL_ERROR "${SOURCE}: the newest version is ${version}, but the project's is ${VERSION}")
    endif()
    string(REGEX REPLACE "^\n+" "" body "${body}")
    string(REGEX REPLACE "\n+$" "" body "${body}")
    string(REGEX REPLACE "\n([^\n])" "\n  \\1" body "  ${body}")
    if(NOT entries STREQUAL "")
      string(APPEND entries "\n")
    endif()
    string(APPEND entries "dvisitor (${version}) unstable; urgency=medium\n\n${body}\n\n -- ${MAINTAINER}  ${date}\n")
  endwhile()
  string(REGEX REPLACE "[.]gz$" "" plain "${OUTPUT}")
  file(WRITE "${plain}" "${entries}")
  write_gzip("${plain}")
elseif(KIND STREQUAL "crlf")
  file(READ "${SOURCE}" text)
  write_crlf("${text}")
elseif(KIND STREQUAL "readme")
  file(READ "${SOURCE}" text)
  if(NOT text MATCHES "`man dvisitor`")
    message(FATAL_ERROR "${SOURCE}: no `man dvisitor` to name MANUAL.txt in")
  endif()
  string(REPLACE "`man dvisitor`" "`MANUAL.txt`" text "${text}")
  write_crlf("${text}")
elseif(KIND STREQUAL "manual")
  # -Tascii: ASCII alone (quotes, dashes and hyphens as ASCII too);
  # -P-cbou: no backspaced bold or underlining, no escape sequences.
  execute_process(COMMAND "${TOOL}" -man -Tascii -P-cbou "${SOURCE}"
                  OUTPUT_VARIABLE text ERROR_VARIABLE errors RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT errors STREQUAL "")
    message(FATAL_ERROR "${TOOL} -man ${SOURCE}: ${status}\n${errors}")
  endif()
  write_crlf("${text}")
else()
  message(FATAL_ERROR "package_text.cmake: unknown KIND ${KIND}")
endif()
