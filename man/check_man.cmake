# SPDX-License-Identifier: MIT
# Lints every man page: mandoc must find nothing to report, not even a style
# note (a line over 80 bytes is one), and groff must format each without a
# warning.  Each page, and the top entry of NEWS, names the version being
# built.
# Usage: cmake -DMAN_DIR=... -DVERSION=... -DNEWS=... -P check_man.cmake
find_program(MANDOC mandoc)
find_program(GROFF groff)
if(NOT MANDOC OR NOT GROFF)
  message(FATAL_ERROR "mandoc or groff not found: run scripts/deps.sh")
endif()
file(GLOB pages "${MAN_DIR}/*.1" "${MAN_DIR}/*.3" "${MAN_DIR}/*.3tovan")
list(LENGTH pages count)
if(count LESS 12)
  message(FATAL_ERROR "expected a page for each of the 11 functions and the command, found ${count}")
endif()
file(STRINGS "${NEWS}" entries REGEX "^[0-9]+\\.[0-9]+\\.[0-9]+ ")
list(GET entries 0 top)
if(NOT top MATCHES "^${VERSION} ")
  message(FATAL_ERROR "the top entry of ${NEWS} is not ${VERSION}: ${top}")
endif()
foreach(page IN LISTS pages)
  file(STRINGS "${page}" th REGEX "^\\.TH ")
  if(NOT th MATCHES "\"tovan ${VERSION}\"")
    message(FATAL_ERROR "${page} is not marked as tovan ${VERSION}: ${th}")
  endif()
  execute_process(COMMAND ${MANDOC} -T lint -W style "${page}"
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0 OR out)
    message(FATAL_ERROR "mandoc: ${page}\n${out}")
  endif()
  execute_process(COMMAND ${GROFF} -man -Tutf8 -ww -z "${page}"
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0 OR out)
    message(FATAL_ERROR "groff: ${page}\n${out}")
  endif()
endforeach()
message(STATUS "${count} man pages clean")
