# Compiles uses_header.c with every compiler and language standard a user may
# pick, with the header before and after <stdio.h>, with and without
# _GNU_SOURCE (which makes <stdio.h> declare its own asprintf).
# Usage: cmake -DINCLUDE_DIR=... -DSOURCE=... -DWORK_DIR=... -P check_header.cmake

set(variants
  gcc:-std=c11 clang:-std=c11 gcc:-std=gnu17
  g++:-std=c++17 g++:-std=c++20 clang++:-std=c++17 clang++:-std=c++20)
file(MAKE_DIRECTORY "${WORK_DIR}")
set(checked 0)
foreach(variant IN LISTS variants)
  string(REPLACE ":" ";" variant "${variant}")
  list(GET variant 0 compiler)
  list(GET variant 1 std)
  find_program(path NAMES ${compiler} NO_CACHE)
  if(NOT path)
    message(FATAL_ERROR "${compiler} not found")
  endif()
  set(lang c)
  if(compiler MATCHES "\\+\\+$")
    set(lang c++)
  endif()
  foreach(order IN ITEMS "-DTOVAN_FIRST" "-UTOVAN_FIRST")
    foreach(gnu IN ITEMS "-D_GNU_SOURCE" "-U_GNU_SOURCE")
      execute_process(
        COMMAND ${path} -x ${lang} ${std} -Wall -Wextra -Werror -pedantic ${order} ${gnu}
                -I${INCLUDE_DIR} -c ${SOURCE} -o ${WORK_DIR}/uses_header.o
        RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
      if(NOT rc EQUAL 0)
        message(FATAL_ERROR "${compiler} ${std} ${order} ${gnu}:\n${out}")
      endif()
      math(EXPR checked "${checked} + 1")
    endforeach()
  endforeach()
  unset(path)
endforeach()
message(STATUS "header compiled cleanly in ${checked} configurations")
