# SPDX-License-Identifier: MIT
# Checks the built static library: its global definitions are exactly the
# checked-in exports (everything else of its own was made local), and
# nothing it leaves undefined belongs to the C++ runtime.
# Usage: cmake -DLIBRARY=... -DEXPORTS=... -P check_static.cmake

include("${CMAKE_CURRENT_LIST_DIR}/common.cmake")

run(defined nm -g --defined-only "${LIBRARY}")
symbol_names(globals "${defined}")
expect_same("global symbols of ${LIBRARY}" "${EXPORTS}" "${globals}")

run(undefined nm -u "${LIBRARY}")
no_cxx_runtime("${undefined}")
message(STATUS "static library: the eleven functions global, the rest local, no C++ runtime")
