# SPDX-License-Identifier: MIT
# Which asprintf a program's call reaches, for the ways it may be compiled:
# builds which_asprintf.c against the library in each way and compares what
# it reports with the table, with the header before and after <stdio.h>.
# Usage: cmake -DLIBRARY=... -DINCLUDE_DIR=... -DSOURCE=... -DWORK_DIR=...
#              [-DTRIPLE=<triple> -DEMULATOR=...] -P check_asprintf.cmake
# A cross-built library is linked by the compilers for its TRIPLE, and the
# programs run through the EMULATOR given.

# compiler, optimisation, _FORTIFY_SOURCE level, _GNU_SOURCE defined or not,
# the asprintf that must be reached, and any further flags.
set(cases
  # glibc's inline wrapper calls __asprintf_chk ...
  "gcc     -O2 2 gnu   glibc"
  "gcc     -O2 3 gnu   glibc"
  "g++     -O2 2 gnu   glibc"
  "g++     -O2 3 gnu   glibc"
  # ... and so does its macro, which only C sees with clang.
  "clang   -O2 2 gnu   glibc"
  "clang   -O2 3 gnu   glibc"
  "clang++ -O2 2 gnu   tovan"
  "clang++ -O2 3 gnu   tovan"
  # Without glibc's declaration, below level 2, or unoptimised (fortify off):
  # the plain symbol, bound to the library linked.
  "gcc     -O2 2 nognu tovan"
  "clang   -O2 3 nognu tovan"
  "gcc     -O2 1 gnu   tovan"
  "clang   -O2 1 gnu   tovan"
  "gcc     -O2 0 gnu   tovan"
  "g++     -O2 0 gnu   tovan"
  "clang++ -O2 0 gnu   tovan"
  "gcc     -O0 2 gnu   tovan"
  "g++     -O0 2 gnu   tovan")
# The address and thread sanitizers' runtimes come first in the search order
# (linked before the program's own objects too) and intercept asprintf,
# passing the call on to glibc's; the host's compilers only.
if(NOT TRIPLE)
  foreach(sanitizer IN ITEMS address thread)
    list(APPEND cases "gcc -O0 0 gnu glibc -fsanitize=${sanitizer}"
                      "clang++ -O0 0 gnu glibc -fsanitize=${sanitizer}")
  endforeach()
endif()

include("${CMAKE_CURRENT_LIST_DIR}/compiler.cmake")
separate_arguments(EMULATOR UNIX_COMMAND "${EMULATOR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
get_filename_component(libdir "${LIBRARY}" DIRECTORY)
set(checked 0)
foreach(case IN LISTS cases)
  string(REGEX REPLACE " +" ";" case "${case}")
  list(GET case 0 compiler)
  list(GET case 1 opt)
  list(GET case 2 level)
  list(GET case 3 gnu)
  list(GET case 4 expected)
  set(extra "")
  list(LENGTH case fields)
  if(fields GREATER 5)
    list(SUBLIST case 5 -1 extra)
  endif()
  compiler_for(${compiler} path lang)
  # g++ and clang++ define _GNU_SOURCE themselves; nognu takes it away.
  set(gnu_flag -D_GNU_SOURCE)
  if(gnu STREQUAL "nognu")
    set(gnu_flag -U_GNU_SOURCE)
  endif()
  foreach(order IN ITEMS -DTOVAN_FIRST -UTOVAN_FIRST)
    set(what "${compiler} ${opt} -D_FORTIFY_SOURCE=${level} ${gnu_flag} ${order} ${extra}")
    set(exe "${WORK_DIR}/which_asprintf")
    execute_process(
      COMMAND ${path} -x ${lang} ${opt} -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=${level} ${gnu_flag}
              ${order} ${extra} -I${INCLUDE_DIR} ${SOURCE} -x none ${LIBRARY} -Wl,-rpath,${libdir} -o ${exe}
      RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "${what}: does not build:\n${out}")
    endif()
    execute_process(COMMAND ${EMULATOR} ${exe} RESULT_VARIABLE rc OUTPUT_VARIABLE got ERROR_VARIABLE err
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT rc EQUAL 0 OR NOT got STREQUAL expected)
      message(FATAL_ERROR "${what}: reached ${got}${err} (exit ${rc}), not ${expected}")
    endif()
    math(EXPR checked "${checked} + 1")
  endforeach()
endforeach()
message(STATUS "asprintf reached as documented in ${checked} builds")
