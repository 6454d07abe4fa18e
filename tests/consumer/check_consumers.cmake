# Installs the built library into a fresh prefix, then builds and runs one
# program against it three ways: pkg-config, find_package(tovan), and
# add_subdirectory of the source tree.
# Usage: cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK_DIR=... -DC_COMPILER=... -P check_consumers.cmake

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed: ${ARGN}\n${out}")
  endif()
  set(last_output "${out}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE "${WORK_DIR}")
set(prefix "${WORK_DIR}/prefix")
run(${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${prefix}")

# pkg-config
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
run(${PKG_CONFIG} --validate tovan)
run(${PKG_CONFIG} --cflags --libs tovan)
separate_arguments(flags UNIX_COMMAND "${last_output}")
run(${PKG_CONFIG} --variable=libdir tovan)
string(STRIP "${last_output}" libdir)
run(${C_COMPILER} -std=c11 -Wall -Wextra -Werror "${SOURCE_DIR}/tests/consumer/main.c" ${flags}
    -Wl,-rpath,${libdir} -o "${WORK_DIR}/consumer-pkg-config")
run("${WORK_DIR}/consumer-pkg-config")

# find_package against the installed prefix, and add_subdirectory of the source.
foreach(kind IN ITEMS installed subdir)
  run(${CMAKE_COMMAND} -S "${SOURCE_DIR}/tests/consumer/${kind}" -B "${WORK_DIR}/${kind}" -G Ninja
      -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_PREFIX_PATH=${prefix}
      -DTOVAN_SOURCE_DIR=${SOURCE_DIR})
  run(${CMAKE_COMMAND} --build "${WORK_DIR}/${kind}")
  run("${WORK_DIR}/${kind}/consumer")
endforeach()
message(STATUS "pkg-config, find_package and add_subdirectory consumers all ran")
