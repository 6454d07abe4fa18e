# SPDX-License-Identifier: MIT
# The header's version macros are the project's version, as a C program's
# preprocessor sees them, the combined number included.
# Usage: cmake -DVERSION=X.Y.Z -DINCLUDE_DIR=... -DC_COMPILER=... -DWORK_DIR=... -P check_version.cmake
if(NOT VERSION MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
  message(FATAL_ERROR "not a version: ${VERSION}")
endif()
set(major ${CMAKE_MATCH_1})
set(minor ${CMAKE_MATCH_2})
set(patch ${CMAKE_MATCH_3})
math(EXPR number "${major} * 1000000 + ${minor} * 1000 + ${patch}")
file(MAKE_DIRECTORY "${WORK_DIR}")
set(source "${WORK_DIR}/version.c")
file(WRITE "${source}" "#include <tovan.h>
#if TOVAN_VERSION_MAJOR != ${major} || TOVAN_VERSION_MINOR != ${minor} || TOVAN_VERSION_PATCH != ${patch}
#error the version macros are not ${VERSION}
#endif
#if TOVAN_VERSION_NUMBER != ${number}
#error TOVAN_VERSION_NUMBER is not ${number}
#endif
int main(void) { return 0; }
")
execute_process(COMMAND ${C_COMPILER} -std=c11 -Wall -Wextra -Werror -I${INCLUDE_DIR} -fsyntax-only "${source}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "tovan.h and the project's version ${VERSION} disagree:\n${out}")
endif()
message(STATUS "tovan.h is version ${VERSION} (${number})")
