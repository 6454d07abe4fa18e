# SPDX-License-Identifier: MIT
# What the checks of the shared and the static library share.

# run(out cmd...): runs cmd, fails the check if it fails, and sets out to
# what it printed.
function(run out)
  execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE text RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed: ${err}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# symbol_names(out text): the names in nm's "<address> <type> <name>" lines
# (a versioned name keeps its @VERSION); other lines, such as an archive's
# member headers, are skipped.
function(symbol_names out text)
  string(REGEX MATCHALL "[^\n]+" lines "${text}")
  set(names "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^[0-9a-fA-F]+ [A-Za-z] (.+)$")
      list(APPEND names "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

# expect_same(what expected_file actual): the list actual holds the lines of
# expected_file, in any order, and nothing else.
function(expect_same what expected_file actual)
  file(STRINGS "${expected_file}" expected)
  list(SORT expected)
  list(SORT actual)
  if(NOT expected STREQUAL actual)
    message(FATAL_ERROR "${what} differ from ${expected_file}:\n"
      "  expected: ${expected}\n  actual:   ${actual}")
  endif()
endfunction()

# no_cxx_runtime(undefined): nm's list of undefined symbols names nothing of
# the C++ runtime.
function(no_cxx_runtime undefined)
  if(undefined MATCHES "(_Z|__cxa_|__gxx_|_Unwind_|GLIBCXX|CXXABI)[A-Za-z0-9_@.]*")
    message(FATAL_ERROR "the library uses the C++ runtime: ${CMAKE_MATCH_0}")
  endif()
endfunction()
