# SPDX-License-Identifier: MIT
# Checks the built static library: its global definitions are exactly the
# checked-in exports (everything else of its own was made local), and
# nothing it leaves undefined belongs to the C++ runtime.
# Usage: cmake -DLIBRARY=... -DEXPORTS=... -P check_static.cmake

include("${CMAKE_CURRENT_LIST_DIR}/run.cmake")

run(defined nm -g --defined-only "${LIBRARY}")
string(REGEX MATCHALL "[^\n]+" lines "${defined}")
set(globals "")
foreach(line IN LISTS lines)
  # "<address> <type> <name>"; member headers ("libtovan.o:") are skipped.
  if(line MATCHES "^[0-9a-fA-F]+ [A-Za-z] (.+)$")
    list(APPEND globals "${CMAKE_MATCH_1}")
  endif()
endforeach()
file(STRINGS "${EXPORTS}" expected)
list(SORT expected)
list(SORT globals)
if(NOT expected STREQUAL globals)
  message(FATAL_ERROR "global symbols of ${LIBRARY} differ from ${EXPORTS}:\n"
    "  expected: ${expected}\n  actual:   ${globals}")
endif()

run(undefined nm -u "${LIBRARY}")
if(undefined MATCHES "(_Z|__cxa_|__gxx_|_Unwind_|GLIBCXX|CXXABI)[A-Za-z0-9_@.]*")
  message(FATAL_ERROR "the library uses the C++ runtime: ${CMAKE_MATCH_0}")
endif()
message(STATUS "static library: the eleven functions global, the rest local, no C++ runtime")
