# SPDX-License-Identifier: MIT
# Symbol versions at work.  A program links the library and another one
# that, like every library, was linked against the C library: the program's
# asprintf must be this library's, the other library's the C library's.
# That holds for a program linked now, and for one linked against the
# library as it was before its exports had a version (OLD_LIBRARY, built
# from the same sources without the version script), which must still load
# and run against the new one; against the old one, the other library's
# call is taken over, which is what the versions put right.
# Usage: cmake -DLIBRARY=... -DOLD_LIBRARY=... -DNODE=... -DINCLUDE_DIR=... -DC_COMPILER=...
#              -DWORK_DIR=... -P check_versions.cmake

function(run out)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE text ERROR_VARIABLE err
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT rc EQUAL 0 OR NOT err STREQUAL "")
    message(FATAL_ERROR "${ARGN}: exit ${rc}\n${text}\n${err}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(expect what got want)
  if(NOT got STREQUAL want)
    message(FATAL_ERROR "${what}: printed \"${got}\", not \"${want}\" (program's asprintf, other library's)")
  endif()
  message(STATUS "${what}: ${got}")
endfunction()

set(here "${CMAKE_CURRENT_LIST_DIR}")
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/other")
set(cc ${C_COMPILER} -std=c11 -O0 -U_FORTIFY_SOURCE -Wall -Wextra -Werror)
get_filename_component(new_dir "${LIBRARY}" DIRECTORY)
get_filename_component(old_dir "${OLD_LIBRARY}" DIRECTORY)

set(other "${WORK_DIR}/other/libother.so")
run(ignored ${cc} -fPIC -shared -Wl,-soname,libother.so -o "${other}" "${here}/other.c")

# Linked against the library as it is: it needs the version, and gets it.
run(ignored ${cc} -I${INCLUDE_DIR} -o "${WORK_DIR}/program_new" "${here}/versions_program.c"
    "${LIBRARY}" "${other}" "-Wl,-rpath,${new_dir}:${WORK_DIR}/other")
run(needs readelf -V -W "${WORK_DIR}/program_new")
if(NOT needs MATCHES "File: libtovan\\.so\\.1[^\n]*\n[^\n]*Name: ${NODE}")
  message(FATAL_ERROR "the program does not ask libtovan.so.1 for ${NODE}:\n${needs}")
endif()
run(got "${WORK_DIR}/program_new")
expect("linked against the versioned library" "${got}" "tovan glibc")

# Linked against the unversioned one; run against either (no run path to
# either library: LD_LIBRARY_PATH chooses).
run(ignored ${cc} -I${INCLUDE_DIR} -o "${WORK_DIR}/program_old" "${here}/versions_program.c"
    "${OLD_LIBRARY}" "${other}" "-Wl,-rpath,${WORK_DIR}/other")
run(needs readelf -V -W "${WORK_DIR}/program_old")
if(needs MATCHES "libtovan")
  message(FATAL_ERROR "the old library gave the program a version to need:\n${needs}")
endif()
run(got ${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${old_dir} "${WORK_DIR}/program_old")
expect("linked against and run with the unversioned library" "${got}" "tovan tovan")
run(got ${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${new_dir} "${WORK_DIR}/program_old")
expect("linked against the unversioned library, run with the versioned one" "${got}" "tovan glibc")
