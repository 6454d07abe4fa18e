# SPDX-License-Identifier: MIT
# Checks the built static library: its global definitions are exactly the
# checked-in exports (everything else of its own was made local), hidden, it
# holds no COMDAT group (whose local symbols a program's own copy of the
# group would leave pointing into a discarded section), and nothing it
# leaves undefined belongs to the C++ runtime.  Then links it, as the shared
# library's version script promises for that one: a program and a shared
# library built on it call its asprintf and export none of its functions,
# and another library's asprintf, linked against the C library's, binds to
# the C library's.
# Usage: cmake -DLIBRARY=... -DEXPORTS=... -DC_COMPILER=... -DINCLUDE_DIR=... -DWORK_DIR=...
#              -P check_static.cmake

include("${CMAKE_CURRENT_LIST_DIR}/common.cmake")

run(defined nm -g --defined-only "${LIBRARY}")
symbol_names(globals "${defined}")
expect_same("global symbols of ${LIBRARY}" "${EXPORTS}" "${globals}")

run(groups readelf -g -W "${LIBRARY}")
if(groups MATCHES "COMDAT group section[^\n]*")
  message(FATAL_ERROR "${LIBRARY} keeps section groups: ${CMAKE_MATCH_0}")
endif()

# Hidden, so that whatever links the archive keeps them to itself.
run(table readelf -s -W "${LIBRARY}")
file(STRINGS "${EXPORTS}" exports)
foreach(name IN LISTS exports)
  if(NOT table MATCHES "\n[^\n]* FUNC +GLOBAL +HIDDEN +[0-9]+ ${name}\n")
    string(REGEX MATCH "[^\n]* ${name}\n" line "${table}")
    message(FATAL_ERROR "${name} is not a hidden global function in ${LIBRARY}: ${line}")
  endif()
endforeach()

run(undefined nm -u "${LIBRARY}")
no_cxx_runtime("${undefined}")
message(STATUS "static library: the eleven functions global and hidden, the rest local, no groups, "
               "no C++ runtime")

# none_exported(file): file's dynamic symbol table defines none of the
# exports.
function(none_exported file)
  run(dynamic nm -D --defined-only "${file}")
  symbol_names(names "${dynamic}")
  foreach(name IN LISTS exports)
    list(FIND names "${name}" found)
    if(NOT found EQUAL -1)
      message(FATAL_ERROR "${file}, linked with ${LIBRARY}, exports ${name}")
    endif()
  endforeach()
endfunction()

# reached(what program want): program prints want, the asprintf its or its
# first library's call reaches, then the other library's.
function(reached what program want)
  run(got "${program}")
  string(STRIP "${got}" got)
  if(NOT got STREQUAL want)
    message(FATAL_ERROR "${what}: printed \"${got}\", not \"${want}\" (tovan's call, other library's)")
  endif()
endfunction()

set(here "${CMAKE_CURRENT_LIST_DIR}")
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
set(cc ${C_COMPILER} -std=c11 -O0 -U_FORTIFY_SOURCE -Wall -Wextra -Werror -I${INCLUDE_DIR})
set(other "${WORK_DIR}/libother.so")
run(ignored ${cc} -fPIC -shared -Wl,-soname,libother.so -o "${other}" "${here}/other.c")

# A program linking the archive and the other library.
run(ignored ${cc} -o "${WORK_DIR}/program" "${here}/versions_program.c" "${LIBRARY}" "${other}"
    "-Wl,-rpath,${WORK_DIR}")
none_exported("${WORK_DIR}/program")
reached("a program linking ${LIBRARY}" "${WORK_DIR}/program" "tovan glibc")

# A shared library built on the archive, beside the other library.
set(embedder "${WORK_DIR}/libembedder.so")
run(ignored ${cc} -fPIC -shared -Wl,-soname,libembedder.so -o "${embedder}" "${here}/embedder.c"
    "${LIBRARY}")
none_exported("${embedder}")
run(ignored ${cc} -o "${WORK_DIR}/embedding_program" "${here}/embedding_program.c" "${embedder}"
    "${other}" "-Wl,-rpath,${WORK_DIR}")
reached("a shared library linking ${LIBRARY}" "${WORK_DIR}/embedding_program" "tovan glibc")
# What the dynamic linker says it did with the other library's call.
execute_process(COMMAND ${CMAKE_COMMAND} -E env LD_DEBUG=bindings "${WORK_DIR}/embedding_program"
                RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE bindings)
string(REGEX MATCH "binding file [^\n]*libother\\.so [^\n]* to ([^ ]*) [^\n]*symbol `asprintf'"
       binding "${bindings}")
if(NOT rc EQUAL 0 OR NOT CMAKE_MATCH_1 MATCHES "/libc\\.so\\.6$")
  message(FATAL_ERROR "the other library's asprintf is not bound to the C library's (exit ${rc}): "
                      "${binding}")
endif()
message(STATUS "linked into a program and a shared library, it serves their calls and no other's")
