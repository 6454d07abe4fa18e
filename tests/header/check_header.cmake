# SPDX-License-Identifier: MIT
# Compiles uses_header.c with one compiler and language standard, with the
# header before and after <stdio.h>, with and without _GNU_SOURCE (which makes
# <stdio.h> declare its own asprintf), at _FORTIFY_SOURCE 0, 2 and 3 (where
# glibc replaces asprintf by an inline wrapper, or with clang in C by a
# function-like macro); any warning is an error, conversions included.
# Usage: cmake -DCOMPILER=... -DSTD=... -DINCLUDE_DIR=... -DSOURCE=... -DWORK_DIR=...
#              [-DTRIPLE=<triple>] -P check_header.cmake
# With TRIPLE, against the C library headers of that target.

include("${CMAKE_CURRENT_LIST_DIR}/compiler.cmake")
compiler_for(${COMPILER} path lang)
file(MAKE_DIRECTORY "${WORK_DIR}")
set(checked 0)
foreach(order IN ITEMS -DTOVAN_FIRST -UTOVAN_FIRST)
  foreach(gnu IN ITEMS -D_GNU_SOURCE -U_GNU_SOURCE)
    foreach(fortify IN ITEMS -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2 -D_FORTIFY_SOURCE=3)
      execute_process(
        COMMAND ${path} -x ${lang} ${STD} -O2 -Wall -Wextra -Wconversion -Wsign-conversion -Wshadow -Wredundant-decls -Werror -pedantic
                -U_FORTIFY_SOURCE ${fortify} ${order} ${gnu}
                -I${INCLUDE_DIR} -c ${SOURCE} -o ${WORK_DIR}/uses_header.o
        RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
      if(NOT rc EQUAL 0)
        message(FATAL_ERROR "${COMPILER} ${STD} ${order} ${gnu} ${fortify}:\n${out}")
      endif()
      math(EXPR checked "${checked} + 1")
    endforeach()
  endforeach()
endforeach()
message(STATUS "header compiled cleanly with ${COMPILER} ${STD} in ${checked} configurations")
