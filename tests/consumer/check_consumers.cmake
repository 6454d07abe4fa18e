# SPDX-License-Identifier: MIT
# Programs built against the library the usual ways, one step of it per run
# (the tests of a fixture, so that the builds run side by side):
#  install:    installs the built library into a fresh prefix;
#  pkg-config: a C and a C++ program through pkg-config (--static for the
#              static library), with gcc and clang, at -O0 and -O2;
#  cmake:      the same programs as a CMake project of KIND: find_package
#              from the prefix (installed), or the source tree through
#              add_subdirectory (subdir) or FetchContent (fetched); with the
#              compilers CC and CXX, Debug and Release;
#  meson:      the same programs as a Meson project, finding the installed
#              library through pkg-config, Debug and Release (MESON);
#  uninstall:  the uninstall target removes every file and directory the
#              install made;
#  parent-install: a parent with tovan as a subdirectory installs its
#              program, with TOVAN_INSTALL off and on: a shared tovan comes
#              with it only when on, and configure says so when off.
# Each program is built with an embedder's strict warnings as errors, must
# link the kind of library built (SHARED) and prints its result.
# Usage: cmake -DSTEP=... -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK_DIR=... -DSHARED=ON|OFF
#              [-DKIND=... -DCC=... -DCXX=...] -P check_consumers.cmake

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

# What an embedder may well build its own code with; tovan's headers and,
# embedded, its sources must not warn under it.
set(strict -Wall -Wextra -Wconversion -Wsign-conversion -Wshadow -Werror)
set(prefix "${WORK_DIR}/prefix")
# The install rewrites the build's records; the user's own install must
# stay uninstallable.
set(records "${BUILD_DIR}/install_manifest.txt" "${BUILD_DIR}/install_record.cmake")

if(STEP STREQUAL "install")
  file(REMOVE_RECURSE "${WORK_DIR}")
  file(MAKE_DIRECTORY "${WORK_DIR}/saved")
  foreach(record IN LISTS records)
    if(EXISTS "${record}")
      file(COPY "${record}" DESTINATION "${WORK_DIR}/saved")
    endif()
  endforeach()
  run(${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${prefix}")

elseif(STEP STREQUAL "pkg-config")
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
  foreach(pair IN ITEMS gcc:g++ clang:clang++)
    string(REPLACE ":" ";" pair "${pair}")
    list(GET pair 0 cc)
    list(GET pair 1 cxx)
    foreach(level IN ITEMS -O0 -O2)
      set(out "${WORK_DIR}/pkg-config-${cc}${level}")
      run(${cc} -std=c11 ${level} ${strict} "${SOURCE_DIR}/tests/consumer/main.c" ${flags}
          -Wl,-rpath,${libdir} -o "${out}-c")
      check_linkage("${out}-c")
      run(${cxx} -std=c++17 ${level} ${strict} "${SOURCE_DIR}/tests/consumer/main.cpp" ${flags}
          -Wl,-rpath,${libdir} -o "${out}-cxx")
      check_linkage("${out}-cxx")
    endforeach()
  endforeach()

elseif(STEP STREQUAL "cmake")
  # add_subdirectory gets BUILD_SHARED_LIBS, which the parent's own library
  # follows too; FetchContent leaves it unset (the parent's library stays
  # static) and asks for tovan's kind by TOVAN_SHARED.
  if(KIND STREQUAL "fetched")
    set(switch -DTOVAN_SHARED=${SHARED})
  else()
    set(switch -DBUILD_SHARED_LIBS=${SHARED})
  endif()
  list(JOIN strict " " strict_flags)
  foreach(type IN ITEMS Debug Release)
    set(dir "${WORK_DIR}/${KIND}-${CC}-${type}")
    file(REMOVE_RECURSE "${dir}")
    run(${CMAKE_COMMAND} -S "${SOURCE_DIR}/tests/consumer/${KIND}" -B "${dir}" -G Ninja
        -DCMAKE_C_COMPILER=${CC} -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_BUILD_TYPE=${type}
        "-DCMAKE_C_FLAGS=${strict_flags}" "-DCMAKE_CXX_FLAGS=${strict_flags}"
        -DCMAKE_PREFIX_PATH=${prefix} ${switch} -DTOVAN_EXPECT_SHARED=${SHARED}
        -DTOVAN_SOURCE_DIR=${SOURCE_DIR})
    run(${CMAKE_COMMAND} --build "${dir}")
    check_linkage("${dir}/consumer")
    check_linkage("${dir}/consumer_cxx")
  endforeach()

elseif(STEP STREQUAL "meson")
  file(GLOB_RECURSE pc_files "${prefix}/*/tovan.pc")
  get_filename_component(pc_dir "${pc_files}" DIRECTORY)
  set(ENV{PKG_CONFIG_PATH} "${pc_dir}")
  set(ENV{PKG_CONFIG_LIBDIR} "${pc_dir}")
  list(JOIN strict " " strict_args)
  set(static false)
  if(NOT SHARED)
    set(static true)
  endif()
  foreach(type IN ITEMS debug release)
    set(dir "${WORK_DIR}/meson-${type}")
    file(REMOVE_RECURSE "${dir}")
    run(${CMAKE_COMMAND} -E env CC=${CC} CXX=${CXX}
        ${MESON} setup "${dir}" "${SOURCE_DIR}/tests/consumer/meson" --buildtype=${type}
        -Dtovan_static=${static} "-Dc_args=${strict_args}" "-Dcpp_args=${strict_args}")
    run(${MESON} compile -C "${dir}")
    check_linkage("${dir}/consumer")
    check_linkage("${dir}/consumer_cxx")
  endforeach()

elseif(STEP STREQUAL "parent-install")
  set(warning "tovan: shared, without install rules")
  foreach(install IN ITEMS OFF ON)
    set(dir "${WORK_DIR}/parent-install-${install}")
    set(to "${dir}/prefix")
    file(REMOVE_RECURSE "${dir}")
    run(${CMAKE_COMMAND} -S "${SOURCE_DIR}/tests/consumer/subdir" -B "${dir}/build" -G Ninja
        -DCMAKE_C_COMPILER=${CC} -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_BUILD_TYPE=Release
        -DBUILD_SHARED_LIBS=${SHARED} -DTOVAN_INSTALL=${install} -DTOVAN_EXPECT_SHARED=${SHARED}
        -DTOVAN_SOURCE_DIR=${SOURCE_DIR} -DCMAKE_INSTALL_PREFIX=${to})
    string(FIND "${last_output}" "${warning}" at)
    if(SHARED AND NOT install AND at EQUAL -1)
      message(FATAL_ERROR "configure did not say that the install lacks libtovan.so.1:\n${last_output}")
    elseif((NOT SHARED OR install) AND NOT at EQUAL -1)
      message(FATAL_ERROR "configure warned of a missing library with TOVAN_SHARED ${SHARED}, "
                          "TOVAN_INSTALL ${install}:\n${last_output}")
    endif()
    run(${CMAKE_COMMAND} --build "${dir}/build")
    run(${CMAKE_COMMAND} --install "${dir}/build")
    file(GLOB_RECURSE libraries "${to}/*/libtovan.so.1")
    set(program "${to}/bin/consumer")
    if(SHARED AND install)
      list(LENGTH libraries n)
      if(NOT n EQUAL 1)
        message(FATAL_ERROR "installed with TOVAN_INSTALL=ON, the parent has no libtovan.so.1: ${libraries}")
      endif()
      # The installed program, told only where the prefix's libraries are,
      # loads the installed library.
      get_filename_component(libdir "${libraries}" DIRECTORY)
      run(${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${libdir} LD_TRACE_LOADED_OBJECTS=1 "${program}")
      if(NOT last_output MATCHES "libtovan\\.so\\.1 => ${libdir}/libtovan\\.so\\.1")
        message(FATAL_ERROR "the installed program does not load ${libdir}/libtovan.so.1:\n${last_output}")
      endif()
      run(${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${libdir} "${program}")
      message(STATUS "TOVAN_INSTALL ON: installed with the library, the program prints ${last_output}")
    elseif(libraries)
      message(FATAL_ERROR "TOVAN_SHARED ${SHARED}, TOVAN_INSTALL ${install}: installed ${libraries}")
    elseif(NOT SHARED)
      check_linkage("${program}")
    else()
      message(STATUS "TOVAN_INSTALL OFF: no libtovan.so.1 installed, as configure said")
    endif()
  endforeach()

elseif(STEP STREQUAL "uninstall")
  run(${CMAKE_COMMAND} --build "${BUILD_DIR}" --target uninstall)
  file(GLOB_RECURSE left LIST_DIRECTORIES true "${prefix}/*")
  if(left OR EXISTS "${prefix}")
    message(FATAL_ERROR "uninstall left: ${prefix} ${left}")
  endif()
  foreach(record IN LISTS records)
    file(REMOVE "${record}")
    get_filename_component(name "${record}" NAME)
    if(EXISTS "${WORK_DIR}/saved/${name}")
      file(COPY "${WORK_DIR}/saved/${name}" DESTINATION "${BUILD_DIR}")
    endif()
  endforeach()

else()
  message(FATAL_ERROR "unknown STEP ${STEP}")
endif()
