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
#   readme     README.md SOURCE as the Windows zip's README.txt, plain text
#              for Notepad at 80 columns (zip_readme below), as crlf
#   manual     the manual page SOURCE rendered as plain text by TOOL (groff),
#              without bold or underlining, with CR LF line ends: its
#              characters beyond ASCII (the square) in UTF-8, its quotes,
#              dashes and hyphens in ASCII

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

# The width of a line of README.txt: Notepad's window of 80 columns.
set(kWidth 80)

# The number of characters of the UTF-8 text, into result.
function(characters text result)
  string(ASCII 128 first)
  string(ASCII 191 last)
  string(REGEX REPLACE "[${first}-${last}]" "" text "${text}")
  string(LENGTH "${text}" n)
  set(${result} ${n} PARENT_SCOPE)
endfunction()

# text's words as lines of at most kWidth characters, the first begun with
# first, the others with rest (blanks), each ended by a line end; appended
# to the variable out.
function(wrap text first rest into)
  string(REGEX REPLACE "[ \n]+" " " text "${text}")
  string(STRIP "${text}" text)
  # A short code span is not broken: its blanks are another character until
  # the end.
  string(ASCII 4 blank_in_span)
  string(REGEX MATCHALL "`[^`]+`" spans "${text}")
  foreach(span IN LISTS spans)
    string(LENGTH "${span}" size)
    if(size LESS_EQUAL 40)
      string(REPLACE " " "${blank_in_span}" kept "${span}")
      string(REPLACE "${span}" "${kept}" text "${text}")
    endif()
  endforeach()
  set(line "${first}")
  set(bare TRUE)  # nothing but the indent on line yet
  set(lines "")
  while(NOT text STREQUAL "")
    string(FIND "${text}" " " blank)
    if(blank LESS 0)
      set(word "${text}")
      set(text "")
    else()
      string(SUBSTRING "${text}" 0 ${blank} word)
      math(EXPR blank "${blank} + 1")
      string(SUBSTRING "${text}" ${blank} -1 text)
    endif()
    if(bare)
      set(longer "${line}${word}")
    else()
      set(longer "${line} ${word}")
    endif()
    characters("${longer}" n)
    if(n GREATER kWidth AND NOT bare)
      string(APPEND lines "${line}\n")
      set(line "${rest}${word}")
    else()
      set(line "${longer}")
    endif()
    set(bare FALSE)
  endwhile()
  string(APPEND lines "${line}\n")
  string(REPLACE "${blank_in_span}" " " lines "${lines}")
  set(${into} "${${into}}${lines}" PARENT_SCOPE)
endfunction()

# The cells of a table's row, "| a | b \| c |", as a list; a cell's "\|"
# is "|". A cell's ";" is kept as the character semicolon stands for.
function(table_cells row semicolon result)
  string(ASCII 2 bar)
  string(REPLACE "\\|" "${bar}" row "${row}")
  string(REPLACE ";" "${semicolon}" row "${row}")
  string(REGEX REPLACE "^ *[|]" "" row "${row}")
  string(REGEX REPLACE "[|] *$" "" row "${row}")
  string(REPLACE "|" ";" cells "${row}")
  set(out "")
  foreach(cell IN LISTS cells)
    string(STRIP "${cell}" cell)
    string(REPLACE "${bar}" "|" cell "${cell}")
    list(APPEND out "${cell}")
  endforeach()
  set(${result} "${out}" PARENT_SCOPE)
endfunction()

# README.md text as README.txt, the Windows zip's README, into result.
# What README.md marks for Linux and for building, <!-- not in the zip -->
# up to <!-- /not in the zip --> (a whole section, lines or words), is left
# out; <!-- zip only: TEXT --> stands for TEXT. The manual page is the file
# the zip holds it in, MANUAL.txt, where README.md says `man dvisitor`, and
# its links name the zip's files (FORMATS.txt, LICENSE.txt); a link to a
# file the zip lacks fails the build. The Markdown becomes plain text: a
# heading underlined, a fenced block indented by four blanks, a table a
# list (each row its first cell, then the others indented, named by their
# column where there are more than two). A line longer than kWidth
# characters fails the build.
function(zip_readme text result)
  string(REPLACE "\r\n" "\n" text "${text}")
  # A semicolon is a list's separator in CMake: another character stands
  # for it until the end.
  string(ASCII 3 semicolon)
  string(REPLACE ";" "${semicolon}" text "${text}")
  string(ASCII 1 gone)
  set(open "<!-- not in the zip -->")
  set(close "<!-- /not in the zip -->")
  string(LENGTH "${close}" close_size)
  string(FIND "${text}" "${open}" at)
  while(at GREATER -1)
    string(SUBSTRING "${text}" 0 ${at} before)
    string(SUBSTRING "${text}" ${at} -1 rest)
    string(FIND "${rest}" "${close}" end)
    if(end LESS 0)
      message(FATAL_ERROR "${SOURCE}: ${open} without ${close}")
    endif()
    math(EXPR end "${end} + ${close_size}")
    string(SUBSTRING "${rest}" ${end} -1 rest)
    set(text "${before}${gone}${rest}")
    string(FIND "${text}" "${open}" at)
  endwhile()
  # A line that was all left out goes with its line end.
  string(REGEX REPLACE "\n${gone}+\n" "\n" text "${text}")
  string(REPLACE "${gone}" "" text "${text}")
  string(REGEX REPLACE "<!-- zip only: ([^>]*) -->" "\\1" text "${text}")
  if(text MATCHES "<!--")
    message(FATAL_ERROR "${SOURCE}: a comment that the zip's README does not know")
  endif()
  if(NOT text MATCHES "`man dvisitor`")
    message(FATAL_ERROR "${SOURCE}: no `man dvisitor` to name MANUAL.txt in")
  endif()
  string(REPLACE "`man dvisitor`" "`MANUAL.txt`" text "${text}")
  string(REGEX REPLACE "\\[[^]\n]*\\]\\(doc/formats.md\\)" "`FORMATS.txt`" text "${text}")
  string(REGEX REPLACE "\\[[^]\n]*\\]\\(LICENSE\\)" "`LICENSE.txt`" text "${text}")
  if(text MATCHES "\\]\\(([^)]*)\\)")
    message(FATAL_ERROR "${SOURCE}: a link to ${CMAKE_MATCH_1}, which the zip does not hold")
  endif()

  # The lines of a paragraph or a list's item, joined, wrapped anew.
  set(paragraph "")
  macro(flush_paragraph)
    if(NOT paragraph STREQUAL "")
      if(paragraph MATCHES "^(- |[0-9]+[.] )")
        string(LENGTH "${CMAKE_MATCH_1}" indent)
        string(REPEAT " " ${indent} rest)
        string(LENGTH "${paragraph}" size)
        string(SUBSTRING "${paragraph}" ${indent} -1 words)
        wrap("${words}" "${CMAKE_MATCH_1}" "${rest}" out)
      else()
        wrap("${paragraph}" "" "" out)
      endif()
      set(paragraph "")
    endif()
  endmacro()
  set(out "")
  set(fenced FALSE)
  set(header "")  # the cells of the table's head, in a table
  string(APPEND text "\n")
  while(NOT text STREQUAL "")
    string(FIND "${text}" "\n" end)
    string(SUBSTRING "${text}" 0 ${end} line)
    math(EXPR end "${end} + 1")
    string(SUBSTRING "${text}" ${end} -1 text)
    if(line MATCHES "^```")
      if(fenced)
        set(fenced FALSE)
      else()
        set(fenced TRUE)
      endif()
    elseif(fenced)
      if(line STREQUAL "")
        string(APPEND out "\n")
      else()
        string(APPEND out "    ${line}\n")
      endif()
    elseif(line MATCHES "^(#+) (.*)$")
      set(heading "${CMAKE_MATCH_2}")
      set(rule "-")
      if(CMAKE_MATCH_1 STREQUAL "#")
        set(rule "=")
      endif()
      characters("${heading}" n)
      string(REPEAT "${rule}" ${n} underline)
      string(APPEND out "${heading}\n${underline}\n")
    elseif(line MATCHES "^[|]")
      if(line MATCHES "^[|][-|: ]+$" OR line MATCHES "^[| ]+$")
        # the line under the head, or a row left out
      elseif(header STREQUAL "")
        table_cells("${line}" "${semicolon}" header)
      else()
        table_cells("${line}" "${semicolon}" cells)
        list(LENGTH cells count)
        list(GET cells 0 cell)
        wrap("${cell}" "" "  " out)
        math(EXPR last "${count} - 1")
        foreach(i RANGE 1 ${last})
          list(GET cells ${i} cell)
          if(count GREATER 2)
            list(GET header ${i} name)
            set(cell "${name}: ${cell}")
          endif()
          wrap("${cell}" "    " "    " out)
        endforeach()
        string(APPEND out "\n")
      endif()
    else()
      if(NOT header STREQUAL "")
        # The list's last blank line stands for the blank after the table.
        set(header "")
        if(line STREQUAL "")
          continue()
        endif()
      endif()
      if(line MATCHES "^(- |[0-9]+[.] )" OR line STREQUAL "")
        flush_paragraph()
      endif()
      if(line STREQUAL "")
        string(APPEND out "\n")
      elseif(paragraph STREQUAL "")
        set(paragraph "${line}")
      else()
        string(APPEND paragraph " ${line}")
      endif()
      continue()
    endif()
    flush_paragraph()
  endwhile()
  flush_paragraph()
  string(REGEX REPLACE "\n\n\n+" "\n\n" out "${out}")
  string(REGEX REPLACE "\n+$" "\n" out "${out}")
  string(REPLACE "${semicolon}" ";" out "${out}")
  string(REPLACE ";" "${semicolon}" lines "${out}")
  string(REPLACE "\n" ";" lines "${lines}")
  foreach(line IN LISTS lines)
    characters("${line}" n)
    if(n GREATER kWidth)
      string(REPLACE "${semicolon}" ";" line "${line}")
      message(FATAL_ERROR "${SOURCE}: a line of README.txt is longer than ${kWidth} characters:\n${line}")
    endif()
  endforeach()
  set(${result} "${out}" PARENT_SCOPE)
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
  zip_readme("${text}" text)
  write_crlf("${text}")
elseif(KIND STREQUAL "manual")
  # -Tutf8: the square of the status lines as the program writes it;
  # -P-cbou: no backspaced bold or underlining, no escape sequences. The
  # quotes, dashes and hyphens that groff makes typographic are given back
  # as ASCII, so that an option copied from Notepad works.
  execute_process(COMMAND "${TOOL}" -man -Tutf8 -P-cbou "${SOURCE}"
                  OUTPUT_VARIABLE text ERROR_VARIABLE errors RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT errors STREQUAL "")
    message(FATAL_ERROR "${TOOL} -man ${SOURCE}: ${status}\n${errors}")
  endif()
  foreach(pair "‐=-" "‑=-" "−=-" "–=-" "—=--" "“=\"" "”=\"" "‘='" "’='")
    string(FIND "${pair}" "=" at)
    string(SUBSTRING "${pair}" 0 ${at} from)
    math(EXPR at "${at} + 1")
    string(SUBSTRING "${pair}" ${at} -1 to)
    string(REPLACE "${from}" "${to}" text "${text}")
  endforeach()
  write_crlf("${text}")
else()
  message(FATAL_ERROR "package_text.cmake: unknown KIND ${KIND}")
endif()
