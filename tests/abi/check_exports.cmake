# SPDX-License-Identifier: MIT
# Checks the built shared object: exactly the checked-in exports, each the
# default of the version NODE, which is the one version defined; run-time
# needs exactly the checked-in list, and perhaps the dynamic loader; no
# constructors of its own.
# Usage: cmake -DLIBRARY=... -DEXPORTS=... -DNODE=... -DNEEDED=... -DSONAME=... [-DNM=...]
#              -P check_exports.cmake

include("${CMAKE_CURRENT_LIST_DIR}/common.cmake")
if(NOT NM)
  set(NM nm)
endif()

run(defined ${NM} -D --defined-only "${LIBRARY}")
symbol_names(symbols "${defined}")
set(exports "")
foreach(symbol IN LISTS symbols)
  if(symbol STREQUAL NODE OR symbol STREQUAL "${NODE}@@${NODE}")
    continue()  # the version's own definition (llvm-nm adds its version)
  elseif(NOT symbol MATCHES "^([^@]+)@@${NODE}$")
    message(FATAL_ERROR "${symbol} is not exported as the default version ${NODE}")
  endif()
  list(APPEND exports "${CMAKE_MATCH_1}")
endforeach()
expect_same("exported symbols" "${EXPORTS}" "${exports}")

run(undefined ${NM} -D --undefined-only "${LIBRARY}")
# The C library's own __cxa_finalize is referenced by the toolchain's start files.
string(REPLACE "__cxa_finalize" "" undefined "${undefined}")
no_cxx_runtime("${undefined}")

run(dynamic readelf -d -W "${LIBRARY}")
string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*\\[[^]]+\\]" needed_lines "${dynamic}")
set(needed "")
foreach(line IN LISTS needed_lines)
  string(REGEX REPLACE ".*\\[([^]]+)\\]" "\\1" lib "${line}")
  # Where the stack protector's canary lives in the loader (arm64, armhf,
  # riscv64 and others), a hardened build needs the loader itself.
  if(NOT lib MATCHES "^ld(64)?(-linux)?[-A-Za-z0-9_]*\\.so\\.[0-9]+$")
    list(APPEND needed "${lib}")
  endif()
endforeach()
expect_same("run-time needs" "${NEEDED}" "${needed}")

if(NOT dynamic MATCHES "\\(SONAME\\)[^\n]*\\[${SONAME}\\]")
  message(FATAL_ERROR "SONAME is not ${SONAME}:\n${dynamic}")
endif()
if(dynamic MATCHES "\\(TEXTREL\\)")
  message(FATAL_ERROR "unexpected TEXTREL in the dynamic section")
endif()
run(versions readelf -V -W "${LIBRARY}")
string(REGEX MATCHALL "Flags: [^\n]*Name: [^\n]+" definitions "${versions}")
if(NOT definitions MATCHES "^Flags: BASE[^;]*Name: ${SONAME};Flags: none[^;]*Name: ${NODE}$")
  message(FATAL_ERROR "the versions defined are not ${SONAME} and ${NODE} alone: ${definitions}")
endif()
# The toolchain's start files put one entry (frame_dummy) in .init_array;
# anything more would be a constructor of the library's own.
if(dynamic MATCHES "\\(INIT_ARRAYSZ\\)[ ]+([0-9]+)" AND CMAKE_MATCH_1 GREATER 8)
  message(FATAL_ERROR "the library has load-time constructors (INIT_ARRAYSZ ${CMAKE_MATCH_1})")
endif()
message(STATUS "exports (under ${NODE}), run-time needs and SONAME as expected")
