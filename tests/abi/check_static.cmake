# SPDX-License-Identifier: MIT
# Checks the built static library: its global definitions are exactly the
# checked-in exports (everything else of its own was made local), it holds
# no COMDAT group (whose local symbols a program's own copy of the group
# would leave pointing into a discarded section), and nothing it leaves
# undefined belongs to the C++ runtime.
# Usage: cmake -DLIBRARY=... -DEXPORTS=... -P check_static.cmake

include("${CMAKE_CURRENT_LIST_DIR}/common.cmake")

run(defined nm -g --defined-only "${LIBRARY}")
symbol_names(globals "${defined}")
expect_same("global symbols of ${LIBRARY}" "${EXPORTS}" "${globals}")

run(groups readelf -g -W "${LIBRARY}")
if(groups MATCHES "COMDAT group section[^\n]*")
  message(FATAL_ERROR "${LIBRARY} keeps section groups: ${CMAKE_MATCH_0}")
endif()

run(undefined nm -u "${LIBRARY}")
no_cxx_runtime("${undefined}")
message(STATUS "static library: the eleven functions global, the rest local, no groups, no C++ runtime")
