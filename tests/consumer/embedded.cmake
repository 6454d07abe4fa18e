# SPDX-License-Identifier: MIT
# For the projects that embed tovan's source (add_subdirectory, FetchContent):
# tovan_embed_begin() before adding it, tovan_embed_end(<source dir>) after.
# Embedded, tovan changes nothing of its parent: the variables an embedder
# sets (BUILD_SHARED_LIBS above all: the parent's own library declared after
# it keeps its kind), no cache entry outside its TOVAN_ namespace but what
# CMake's project() and GNUInstallDirs make, and it adds its library alone: no
# command, example, tests, fuzzers, benchmarks or install rules (these unless
# the parent sets TOVAN_INSTALL).

set(tovan_embed_dir "${CMAKE_CURRENT_LIST_DIR}")
set(tovan_watched BUILD_SHARED_LIBS CMAKE_BUILD_TYPE CMAKE_C_FLAGS CMAKE_CXX_FLAGS CMAKE_MODULE_PATH
    CMAKE_POSITION_INDEPENDENT_CODE CMAKE_CXX_STANDARD CMAKE_CXX_VISIBILITY_PRESET
    CMAKE_CXX_IMPLICIT_LINK_LIBRARIES)

macro(tovan_embed_begin)
  foreach(var IN LISTS tovan_watched)
    if(DEFINED ${var})
      set(tovan_before_${var} "set: ${${var}}")
    else()
      set(tovan_before_${var} "unset")
    endif()
  endforeach()
  get_cmake_property(tovan_cache_before CACHE_VARIABLES)
endmacro()

function(tovan_embed_end source_dir)
  foreach(var IN LISTS tovan_watched)
    if(DEFINED ${var})
      set(now "set: ${${var}}")
    else()
      set(now "unset")
    endif()
    if(NOT now STREQUAL tovan_before_${var})
      message(FATAL_ERROR "tovan changed ${var}: ${tovan_before_${var}}, now ${now}")
    endif()
  endforeach()

  get_cmake_property(cache CACHE_VARIABLES)
  list(REMOVE_ITEM cache ${tovan_cache_before})
  foreach(var IN LISTS cache)
    # project() itself caches tovan_*_DIR and, in a parent without a
    # version, CMAKE_PROJECT_VERSION*; GNUInstallDirs its directories.
    if(NOT var MATCHES "^(TOVAN_|tovan_|CMAKE_PROJECT_VERSION|CMAKE_INSTALL_|_GNUInstallDirs_|FETCHCONTENT_)")
      message(FATAL_ERROR "tovan added the cache entry ${var} outside its namespace")
    endif()
  endforeach()

  get_property(subdirs DIRECTORY "${source_dir}" PROPERTY SUBDIRECTORIES)
  if(NOT subdirs STREQUAL "${source_dir}/src")
    message(FATAL_ERROR "an embedded tovan added more than its library: ${subdirs}")
  endif()
  set(targets tovan-filter tovan-example tovan-bench search_test match_replay)
  if(NOT TOVAN_INSTALL)
    list(APPEND targets uninstall)
  endif()
  foreach(target IN LISTS targets)
    if(TARGET ${target})
      message(FATAL_ERROR "an embedded tovan defined ${target}")
    endif()
  endforeach()

  # The parent's own library is of the kind BUILD_SHARED_LIBS says, and
  # static where the parent did not set it; tovan's is the kind asked for.
  add_library(parent_own "${tovan_embed_dir}/parent.c")
  tovan_expect_kind(parent_own "${BUILD_SHARED_LIBS}" "the parent's own library")
  tovan_expect_kind(tovan "${TOVAN_EXPECT_SHARED}" "tovan")
endfunction()

# Fails unless target is a shared library exactly when shared is true.
function(tovan_expect_kind target shared what)
  get_target_property(kind ${target} TYPE)
  if(shared)
    set(expected SHARED_LIBRARY)
  else()
    set(expected STATIC_LIBRARY)
  endif()
  if(NOT kind STREQUAL expected)
    message(FATAL_ERROR "${what} is a ${kind}, not a ${expected}")
  endif()
endfunction()
