# SPDX-License-Identifier: MIT
# Installs the built library into a fresh prefix, then builds and runs one
# program against it three ways: pkg-config, find_package(tovan), and
# add_subdirectory of the source tree; checks that each program links the
# kind of library built (SHARED) and, last, that the uninstall target removes
# every installed file.
# Usage: cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK_DIR=... -DC_COMPILER=... -DSHARED=ON|OFF
#              -P check_consumers.cmake

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed: ${ARGN}\n${out}")
  endif()
  set(last_output "${out}" PARENT_SCOPE)
endfunction()

# A shared library is needed at run time; a static one is inside the
# program, which is still linked dynamically against the C library.
function(check_linkage program)
  run(readelf -d -W "${program}")
  if(NOT last_output MATCHES "\\(NEEDED\\)[^\n]*\\[libc\\.so\\.6\\]")
    message(FATAL_ERROR "${program} is not linked dynamically against libc.so.6:\n${last_output}")
  endif()
  if(SHARED AND NOT last_output MATCHES "\\(NEEDED\\)[^\n]*\\[libtovan\\.so\\.1\\]")
    message(FATAL_ERROR "${program} does not need libtovan.so.1:\n${last_output}")
  elseif(NOT SHARED AND last_output MATCHES "libtovan")
    message(FATAL_ERROR "${program} needs a shared libtovan, not the static one:\n${last_output}")
  endif()
  run("${program}")
  message(STATUS "${program}: ${last_output}")
endfunction()

file(REMOVE_RECURSE "${WORK_DIR}")
set(prefix "${WORK_DIR}/prefix")
# The install below rewrites the build's manifest; the user's own install
# must stay uninstallable.
set(manifest "${BUILD_DIR}/install_manifest.txt")
if(EXISTS "${manifest}")
  file(RENAME "${manifest}" "${WORK_DIR}.manifest")
endif()
run(${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${prefix}")

# pkg-config (with --static for the static library)
find_program(PKG_CONFIG pkg-config)
if(NOT PKG_CONFIG)
  message(FATAL_ERROR "pkg-config not found: run scripts/deps.sh")
endif()
file(GLOB_RECURSE pc_files "${prefix}/*/tovan.pc")
list(LENGTH pc_files n)
if(NOT n EQUAL 1)
  message(FATAL_ERROR "expected one installed tovan.pc, found: ${pc_files}")
endif()
get_filename_component(pc_dir "${pc_files}" DIRECTORY)
set(ENV{PKG_CONFIG_PATH} "${pc_dir}")
set(ENV{PKG_CONFIG_LIBDIR} "${pc_dir}")
set(static "")
if(NOT SHARED)
  set(static --static)
endif()
run(${PKG_CONFIG} --validate tovan)
run(${PKG_CONFIG} ${static} --cflags --libs tovan)
separate_arguments(flags UNIX_COMMAND "${last_output}")
run(${PKG_CONFIG} --variable=libdir tovan)
string(STRIP "${last_output}" libdir)
run(${C_COMPILER} -std=c11 -Wall -Wextra -Werror "${SOURCE_DIR}/tests/consumer/main.c" ${flags}
    -Wl,-rpath,${libdir} -o "${WORK_DIR}/consumer-pkg-config")
check_linkage("${WORK_DIR}/consumer-pkg-config")

# find_package against the installed prefix, and add_subdirectory of the source.
foreach(kind IN ITEMS installed subdir)
  run(${CMAKE_COMMAND} -S "${SOURCE_DIR}/tests/consumer/${kind}" -B "${WORK_DIR}/${kind}" -G Ninja
      -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_PREFIX_PATH=${prefix}
      -DBUILD_SHARED_LIBS=${SHARED} -DTOVAN_SOURCE_DIR=${SOURCE_DIR})
  run(${CMAKE_COMMAND} --build "${WORK_DIR}/${kind}")
  check_linkage("${WORK_DIR}/${kind}/consumer")
endforeach()

# uninstall removes every file the install put in the prefix.
run(${CMAKE_COMMAND} --build "${BUILD_DIR}" --target uninstall)
file(GLOB_RECURSE left "${prefix}/*")
if(left)
  message(FATAL_ERROR "uninstall left: ${left}")
endif()
file(REMOVE "${manifest}")
if(EXISTS "${WORK_DIR}.manifest")
  file(RENAME "${WORK_DIR}.manifest" "${manifest}")
endif()
message(STATUS "pkg-config, find_package and add_subdirectory consumers all ran; uninstall clean")
