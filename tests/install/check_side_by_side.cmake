# SPDX-License-Identifier: MIT
# Shared and static builds installed into one prefix, as a user may do: each
# one's uninstall leaves what the other still needs, the last one leaves
# nothing, not even the directories the installs made, but leaves those that
# were there before; and an install into
# a staging tree ($DESTDIR) is uninstalled there, with DESTDIR given again
# or not at all, never in the real prefix.
# Usage: cmake -DSOURCE_DIR=... -DWORK_DIR=... -DCC=... -DCXX=... -P check_side_by_side.cmake

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed: ${ARGN}\n${out}")
  endif()
endfunction()

# Everything under dir, files and directories, relative to it.
function(tree out dir)
  file(GLOB_RECURSE entries LIST_DIRECTORIES true RELATIVE "${dir}" "${dir}/*")
  list(SORT entries)
  set(${out} "${entries}" PARENT_SCOPE)
endfunction()

function(expect_present dir)
  foreach(path IN LISTS ARGN)
    if(NOT EXISTS "${dir}/${path}")
      message(FATAL_ERROR "${dir}/${path} is gone, though still needed")
    endif()
  endforeach()
endfunction()

function(expect_absent dir)
  foreach(path IN LISTS ARGN)
    if(EXISTS "${dir}/${path}")
      message(FATAL_ERROR "${dir}/${path} was left behind")
    endif()
  endforeach()
endfunction()

function(expect_nothing dir)
  tree(left "${dir}")
  if(left OR EXISTS "${dir}")
    message(FATAL_ERROR "the uninstalls left ${dir}: ${left}")
  endif()
endfunction()

function(install_into kind prefix)
  run(${CMAKE_COMMAND} --install "${WORK_DIR}/${kind}" --prefix "${prefix}")
endfunction()

function(uninstall kind)
  run(${CMAKE_COMMAND} --build "${WORK_DIR}/${kind}" --target uninstall)
endfunction()

# What either kind installs, and what only each does.
set(common include/tovan.h lib/pkgconfig/tovan.pc lib/cmake/tovan/tovanConfig.cmake
    lib/cmake/tovan/tovanConfigVersion.cmake share/man/man3/tovan.3 share/man/man3/stripat.3
    share/doc/tovan/LICENSE)
set(command bin/tovan-filter share/man/man1/tovan-filter.1)
set(shared_only lib/libtovan.so lib/libtovan.so.1 lib/cmake/tovan/tovan-shared-targets.cmake)
set(static_only lib/libtovan.a lib/cmake/tovan/tovan-static-targets.cmake)

file(REMOVE_RECURSE "${WORK_DIR}")
foreach(kind IN ITEMS shared static)
  if(kind STREQUAL "shared")
    set(switch ON)
  else()
    set(switch OFF)
  endif()
  run(${CMAKE_COMMAND} -S "${SOURCE_DIR}" -B "${WORK_DIR}/${kind}" -G Ninja
      -DCMAKE_C_COMPILER=${CC} -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_INSTALL_LIBDIR=lib
      -DBUILD_SHARED_LIBS=${switch} -DTOVAN_BUILD_TESTS=OFF -DTOVAN_BUILD_EXAMPLES=OFF
      -DTOVAN_BUILD_BENCH=OFF)
  run(${CMAKE_COMMAND} --build "${WORK_DIR}/${kind}")
endforeach()

# Static installed last, so its command (linked statically) is the one in
# bin: uninstalling it leaves the shared library, and everything common.
set(prefix "${WORK_DIR}/one")
install_into(shared "${prefix}")
install_into(static "${prefix}")
uninstall(static)
expect_absent("${prefix}" ${static_only})
expect_present("${prefix}" ${common} ${command} ${shared_only})
run(${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${prefix}/lib "${prefix}/bin/tovan-filter" --version)
uninstall(shared)
expect_nothing("${prefix}")

# Shared installed last: its command needs the shared library and goes with
# it; the static library and everything common stay.  Then the first one
# installed goes last, with the directories the other made.
set(prefix "${WORK_DIR}/two")
install_into(static "${prefix}")
install_into(shared "${prefix}")
uninstall(shared)
expect_absent("${prefix}" ${shared_only} ${command})
expect_present("${prefix}" ${common} ${static_only})
install_into(shared "${prefix}")
uninstall(static)
expect_absent("${prefix}" ${static_only})
expect_present("${prefix}" ${common} ${command} ${shared_only})
run(${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${prefix}/lib "${prefix}/bin/tovan-filter" --version)
uninstall(shared)
expect_nothing("${prefix}")

# A prefix that was there before: its own directories stay, empty or not,
# while tovan's go even where an earlier install left them behind.
set(prefix "${WORK_DIR}/used")
file(MAKE_DIRECTORY "${prefix}/share/man/man3" "${prefix}/share/doc/tovan" "${prefix}/lib/cmake/tovan")
file(WRITE "${prefix}/lib/libother.so" "")
install_into(shared "${prefix}")
uninstall(shared)
tree(left "${prefix}")
if(NOT left STREQUAL "lib;lib/cmake;lib/libother.so;share;share/doc;share/man;share/man/man3")
  message(FATAL_ERROR "an uninstall from ${prefix} left or took too much: ${left}")
endif()

# A staging tree: the real prefix holds a file where the install puts one,
# which no uninstall may touch.
set(prefix "${WORK_DIR}/real")
set(stage "${WORK_DIR}/stage")
file(WRITE "${prefix}/include/tovan.h" "/* not this build's */\n")
foreach(again IN ITEMS with without)
  set(ENV{DESTDIR} "${stage}")
  install_into(shared "${prefix}")
  expect_present("${stage}${prefix}" ${common} ${command} ${shared_only})
  if(again STREQUAL "with")
    # A different staging tree is refused.
    set(ENV{DESTDIR} "${WORK_DIR}/elsewhere")
    execute_process(COMMAND ${CMAKE_COMMAND} --build "${WORK_DIR}/shared" --target uninstall
                    RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
    if(rc EQUAL 0)
      message(FATAL_ERROR "the uninstall took a DESTDIR other than the install's")
    endif()
    set(ENV{DESTDIR} "${stage}")
  else()
    unset(ENV{DESTDIR})
  endif()
  uninstall(shared)
  expect_nothing("${stage}")
  tree(real "${prefix}")
  if(NOT real STREQUAL "include;include/tovan.h")
    message(FATAL_ERROR "an uninstall of ${stage} touched ${prefix}: ${real}")
  endif()
endforeach()
message(STATUS "side by side, each uninstalled alone, staged: all clean")
