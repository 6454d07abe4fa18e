# SPDX-License-Identifier: MIT
# Checks the built shared object: exactly the checked-in exports, unversioned;
# run-time needs exactly the checked-in list; no constructors of its own.
# Usage: cmake -DLIBRARY=... -DEXPORTS=... -DNEEDED=... -DSONAME=... -P check_exports.cmake

include("${CMAKE_CURRENT_LIST_DIR}/run.cmake")

function(expect_same what expected_file actual)
  file(STRINGS "${expected_file}" expected)
  list(SORT expected)
  list(SORT actual)
  if(NOT expected STREQUAL actual)
    message(FATAL_ERROR "${what} differ from ${expected_file}:\n"
      "  expected: ${expected}\n  actual:   ${actual}")
  endif()
endfunction()

run(defined nm -D --defined-only "${LIBRARY}")
string(REGEX MATCHALL "[^\n]+" lines "${defined}")
set(exports "")
foreach(line IN LISTS lines)
  # "<address> <type> <name>"; a versioned name keeps its @VERSION and fails.
  string(REGEX REPLACE "^[0-9a-fA-F]+ [A-Za-z] " "" name "${line}")
  list(APPEND exports "${name}")
endforeach()
expect_same("exported symbols" "${EXPORTS}" "${exports}")

run(undefined nm -D --undefined-only "${LIBRARY}")
# The C library's own __cxa_finalize is referenced by the toolchain's start files.
string(REPLACE "__cxa_finalize" "" undefined "${undefined}")
if(undefined MATCHES "(_Z|__cxa_|__gxx_|_Unwind_|GLIBCXX|CXXABI)[A-Za-z0-9_@.]*")
  message(FATAL_ERROR "the library uses the C++ runtime: ${CMAKE_MATCH_0}")
endif()

run(dynamic readelf -d -W "${LIBRARY}")
string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*\\[[^]]+\\]" needed_lines "${dynamic}")
set(needed "")
foreach(line IN LISTS needed_lines)
  string(REGEX REPLACE ".*\\[([^]]+)\\]" "\\1" lib "${line}")
  list(APPEND needed "${lib}")
endforeach()
expect_same("run-time needs" "${NEEDED}" "${needed}")

if(NOT dynamic MATCHES "\\(SONAME\\)[^\n]*\\[${SONAME}\\]")
  message(FATAL_ERROR "SONAME is not ${SONAME}:\n${dynamic}")
endif()
if(dynamic MATCHES "\\((TEXTREL|VERDEF|VERDEFNUM)\\)")
  message(FATAL_ERROR "unexpected ${CMAKE_MATCH_1} in the dynamic section")
endif()
# The toolchain's start files put one entry (frame_dummy) in .init_array;
# anything more would be a constructor of the library's own.
if(dynamic MATCHES "\\(INIT_ARRAYSZ\\)[ ]+([0-9]+)" AND CMAKE_MATCH_1 GREATER 8)
  message(FATAL_ERROR "the library has load-time constructors (INIT_ARRAYSZ ${CMAKE_MATCH_1})")
endif()
message(STATUS "exports, run-time needs and SONAME as expected")
