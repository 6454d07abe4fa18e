# SPDX-License-Identifier: MIT
# The uninstall target undoes this build's last install: it removes the files
# of install_manifest.txt under the DESTDIR that install had (run without
# DESTDIR, it still never touches the real prefix), then the directories the
# install made, once empty.  A shared and a static build may share a prefix
# and each uninstalls alone: while the other kind's CMake targets are there,
# only this kind's library and targets go (and a command that needs
# libtovan.so.1, with its page), and the directories are left in a note for
# the other kind's uninstall.
# The install includes this first, with STEP=begin, to write RECORD (DESTDIR,
# prefix, which of DIRS and their parents it is about to make, and OWN_DIRS,
# tovan's own); the target runs
#   cmake -DRECORD=... -DMANIFEST=.../install_manifest.txt -DKIND=shared|static -P TovanUninstall.cmake
cmake_policy(VERSION 3.25)
if(STEP STREQUAL "begin")
  set(made "")
  if(EXISTS "${RECORD}")   # installed again into the same place: its directories are still ours
    include("${RECORD}")
    if(INSTALLED_DESTDIR STREQUAL "$ENV{DESTDIR}" AND INSTALLED_PREFIX STREQUAL CMAKE_INSTALL_PREFIX)
      set(made ${INSTALLED_DIRS})
    endif()
  endif()
  foreach(dir IN LISTS OWN_DIRS)   # tovan's by name, whoever made them
    cmake_path(ABSOLUTE_PATH dir BASE_DIRECTORY "${CMAKE_INSTALL_PREFIX}" NORMALIZE)
    list(APPEND made "${dir}")
  endforeach()
  foreach(dir IN LISTS DIRS OWN_DIRS)
    cmake_path(ABSOLUTE_PATH dir BASE_DIRECTORY "${CMAKE_INSTALL_PREFIX}" NORMALIZE)
    while(NOT IS_DIRECTORY "$ENV{DESTDIR}${dir}")   # under DESTDIR, up to the staging tree itself
      list(APPEND made "${dir}")
      if(dir STREQUAL "/")
        break()
      endif()
      cmake_path(GET dir PARENT_PATH dir)
    endwhile()
  endforeach()
  list(REMOVE_DUPLICATES made)
  file(WRITE "${RECORD}" "set(INSTALLED_DESTDIR [==[$ENV{DESTDIR}]==])\n"
    "set(INSTALLED_PREFIX [==[${CMAKE_INSTALL_PREFIX}]==])\nset(INSTALLED_DIRS [==[${made}]==])\n")
  return()
endif()

if(NOT EXISTS "${RECORD}")
  message(FATAL_ERROR "nothing to uninstall: ${RECORD} does not exist (install first)")
endif()
include("${RECORD}")
if(DEFINED ENV{DESTDIR} AND NOT "$ENV{DESTDIR}" STREQUAL INSTALLED_DESTDIR)
  message(FATAL_ERROR "installed with DESTDIR=\"${INSTALLED_DESTDIR}\": uninstall with that or none")
endif()
set(root "${INSTALLED_DESTDIR}")
file(STRINGS "${MANIFEST}" files)
list(FILTER files INCLUDE REGEX "^/")
set(kinds shared static)
list(REMOVE_ITEM kinds ${KIND})   # leaves the other kind
set(targets ${files})
list(FILTER targets INCLUDE REGEX "/tovan-${KIND}-targets\\.cmake$")
cmake_path(GET targets PARENT_PATH cmake_dir)
set(note "${cmake_dir}/tovan-made-dirs.txt")
set(dirs ${INSTALLED_DIRS})
if(EXISTS "${root}${note}")
  file(STRINGS "${root}${note}" handed)
  list(APPEND dirs ${handed})
endif()

set(remove ${files} "${note}")
if(EXISTS "${root}${cmake_dir}/tovan-${kinds}-targets.cmake")
  set(remove "")
  foreach(file IN LISTS files)
    if(file MATCHES "/(libtovan\\.(a|so[.0-9]*)|tovan-${KIND}-targets(-[a-z]+)?\\.cmake)$")
      list(APPEND remove "${file}")
    elseif(KIND STREQUAL "shared" AND file MATCHES "/bin/[^/]+$" AND EXISTS "${root}${file}")
      file(STRINGS "${root}${file}" needs REGEX "^libtovan\\.so\\.1$" LIMIT_COUNT 1)
      if(needs)   # the command this build linked, not the static build's
        set(pages ${files})
        list(FILTER pages INCLUDE REGEX "/man1/")
        list(APPEND remove "${file}" ${pages})
      endif()
    endif()
  endforeach()
  list(REMOVE_DUPLICATES dirs)
  list(JOIN dirs "\n" text)
  file(WRITE "${root}${note}" "${text}\n")
endif()

foreach(file IN LISTS remove)
  if(EXISTS "${root}${file}" OR IS_SYMLINK "${root}${file}")
    message(STATUS "Removing ${root}${file}")
    file(REMOVE "${root}${file}")
  endif()
endforeach()
# Descending order puts every directory before its parent; rmdir takes only
# an empty one, so a directory still in use stays.
list(SORT dirs ORDER DESCENDING)
foreach(dir IN LISTS dirs)
  if(IS_DIRECTORY "${root}${dir}")
    execute_process(COMMAND rmdir "${root}${dir}" RESULT_VARIABLE failed OUTPUT_QUIET ERROR_QUIET)
    if(NOT failed)
      message(STATUS "Removing directory ${root}${dir}")
    endif()
  endif()
endforeach()
file(REMOVE "${RECORD}")   # the next install of this build starts afresh
