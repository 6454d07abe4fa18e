# SPDX-License-Identifier: MIT
# The release the header names, as everything else that names it must.
#  agree:     debian/changelog's top entry is the header's version with a
#             Debian revision, and each symbol of debian/libtovan1.symbols
#             asks for the release whose NEWS entry brought its version node:
#             a program built now must not be allowed a library without it;
#  no-debian: a copy of the tree without debian/ configures, with the
#             header's version.
# Usage: cmake -DSTEP=agree|no-debian -DSOURCE_DIR=... [-DWORK_DIR=... -DGENERATOR=...]
#              -P check_release.cmake

file(STRINGS "${SOURCE_DIR}/include/tovan.h" macros REGEX "^#define TOVAN_VERSION_(MAJOR|MINOR|PATCH) ")
foreach(part IN ITEMS MAJOR MINOR PATCH)
  if(NOT macros MATCHES "#define TOVAN_VERSION_${part} +([0-9]+)")
    message(FATAL_ERROR "include/tovan.h defines no TOVAN_VERSION_${part}")
  endif()
  list(APPEND version ${CMAKE_MATCH_1})
endforeach()
list(JOIN version "." version)

if(STEP STREQUAL "agree")
  file(STRINGS "${SOURCE_DIR}/debian/changelog" top LIMIT_COUNT 1)
  if(NOT top MATCHES "^tovan \\(([0-9.]+)(-[0-9]+)?\\) ")
    message(FATAL_ERROR "debian/changelog's top entry is not tovan (X.Y.Z-N): ${top}")
  endif()
  if(NOT CMAKE_MATCH_1 STREQUAL version)
    message(FATAL_ERROR "debian/changelog's top entry is ${CMAKE_MATCH_1}, include/tovan.h ${version}")
  endif()

  # Newest first: the last release whose entry names a node brought it.
  file(STRINGS "${SOURCE_DIR}/NEWS" news)
  set(release "")
  set(previous "")
  foreach(line IN LISTS news)
    if(line MATCHES "^=+$")             # underlines a heading: a release, or Unreleased
      set(release "")
      if(previous MATCHES "^([0-9]+\\.[0-9]+\\.[0-9]+) \\(")
        set(release ${CMAKE_MATCH_1})
      endif()
    elseif(release)
      string(REGEX MATCHALL "TOVAN_[0-9]+\\.[0-9]+" nodes "${line}")
      foreach(node IN LISTS nodes)
        set(brought_${node} ${release})
      endforeach()
    endif()
    set(previous "${line}")
  endforeach()

  file(STRINGS "${SOURCE_DIR}/debian/libtovan1.symbols" symbols REGEX "^ [^ ]+@")
  if(NOT symbols)
    message(FATAL_ERROR "debian/libtovan1.symbols lists no versioned symbol")
  endif()
  foreach(line IN LISTS symbols)
    if(NOT line MATCHES "^ ([^ @]+)@([^ ]+) ([^ ]+)$")
      message(FATAL_ERROR "not a symbol line of debian/libtovan1.symbols: ${line}")
    endif()
    set(symbol ${CMAKE_MATCH_1})
    set(node ${CMAKE_MATCH_2})
    set(asks ${CMAKE_MATCH_3})
    if(NOT DEFINED brought_${node})
      message(FATAL_ERROR "no release in NEWS names ${node}, which ${symbol} carries")
    endif()
    if(NOT asks STREQUAL brought_${node})
      message(FATAL_ERROR "debian/libtovan1.symbols lets ${symbol}@${node} be met by ${asks}; "
                          "${node} came with ${brought_${node}} (NEWS)")
    endif()
  endforeach()
  message(STATUS "version ${version}: header, debian/changelog and debian/libtovan1.symbols agree")

elseif(STEP STREQUAL "no-debian")
  file(REMOVE_RECURSE "${WORK_DIR}")
  file(GLOB entries RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*")
  # Build trees (the presets', a package build's) and version control stay out.
  list(FILTER entries EXCLUDE REGEX "^(debian|build.*|obj-.*|\\.git|\\.pc)$")
  foreach(entry IN LISTS entries)
    file(COPY "${SOURCE_DIR}/${entry}" DESTINATION "${WORK_DIR}/source")
  endforeach()
  execute_process(COMMAND ${CMAKE_COMMAND} -S "${WORK_DIR}/source" -B "${WORK_DIR}/build" -G "${GENERATOR}"
                          -DTOVAN_BUILD_TESTS=OFF -DTOVAN_BUILD_BENCH=OFF
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the tree without debian/ does not configure:\n${out}")
  endif()
  # The CMake package's version file, written at configure time.
  file(STRINGS "${WORK_DIR}/build/tovanConfigVersion.cmake" configured REGEX "^set\\(PACKAGE_VERSION ")
  if(NOT configured STREQUAL "set(PACKAGE_VERSION \"${version}\")")
    message(FATAL_ERROR "configured without debian/ as ${configured}, not ${version}")
  endif()
  message(STATUS "the tree without debian/ configures as version ${version}")
else()
  message(FATAL_ERROR "unknown STEP ${STEP}")
endif()
