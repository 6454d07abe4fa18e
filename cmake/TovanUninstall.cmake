# SPDX-License-Identifier: MIT
# Undoes the last `cmake --install` of this build, from the record it wrote
# (TovanInstallRecord.cmake): removes this kind's library and CMake targets;
# the files both kinds install (header, .pc, CMake package, manual, command,
# documents) too, unless the other kind is still installed in the prefix,
# which needs them; then each directory the install made, and tovan's own
# ones, once empty.  A shared build's command goes with its library.
#
# While the other kind stays, the directories this install made are still
# in use: they are handed over in a note beside the other kind's CMake
# targets, and the other kind's uninstall removes them.
#
# The files are removed where the install put them: under the $DESTDIR it
# was run with, whether or not DESTDIR is set now, so that an uninstall run
# without it never touches the real prefix.  A different DESTDIR is refused.
# Usage: cmake -DRECORD=.../install_record.cmake -P TovanUninstall.cmake
cmake_policy(VERSION 3.25)
if(NOT EXISTS "${RECORD}")
  message(FATAL_ERROR "nothing to uninstall: ${RECORD} does not exist (install first)")
endif()
include("${RECORD}")
if(DEFINED ENV{DESTDIR} AND NOT "$ENV{DESTDIR}" STREQUAL INSTALLED_DESTDIR)
  message(FATAL_ERROR "this build was installed with DESTDIR=\"${INSTALLED_DESTDIR}\", "
                      "not \"$ENV{DESTDIR}\": run the uninstall with that DESTDIR, or without one")
endif()
set(root "${INSTALLED_DESTDIR}")
get_filename_component(cmake_dir "${INSTALLED_OTHER}" DIRECTORY)
set(handover "${cmake_dir}/tovan-made-dirs.txt")

set(dirs ${INSTALLED_DIRS})
if(EXISTS "${root}${handover}")
  file(STRINGS "${root}${handover}" handed)
  list(APPEND dirs ${handed})
  list(REMOVE_DUPLICATES dirs)
endif()

set(remove ${INSTALLED_OWN})
set(other_stays FALSE)
if(EXISTS "${root}${INSTALLED_OTHER}")
  set(other_stays TRUE)
  set(keep ${INSTALLED_COMMON})
  if(INSTALLED_KIND STREQUAL "shared" AND INSTALLED_COMMAND_FILES)
    set(command_hash "")
    foreach(file IN LISTS INSTALLED_COMMAND_FILES)
      if(NOT file MATCHES "\\.1$" AND EXISTS "${root}${file}")
        file(SHA256 "${root}${file}" command_hash)
      endif()
    endforeach()
    if(command_hash STREQUAL INSTALLED_COMMAND_HASH)
      list(APPEND remove ${INSTALLED_COMMAND_FILES})
      list(REMOVE_ITEM keep ${INSTALLED_COMMAND_FILES})
    endif()
  endif()
  list(JOIN keep "\n  " kept)
  message(STATUS "Keeping what the installed ${root}${INSTALLED_OTHER} uses too:\n  ${kept}")
else()
  list(APPEND remove ${INSTALLED_COMMON} "${handover}")
endif()

foreach(file IN LISTS remove)
  set(path "${root}${file}")
  if(EXISTS "${path}" OR IS_SYMLINK "${path}")
    message(STATUS "Removing ${path}")
    file(REMOVE "${path}")
    if(EXISTS "${path}" OR IS_SYMLINK "${path}")
      message(FATAL_ERROR "could not remove ${path}")
    endif()
  elseif(NOT file STREQUAL handover)
    message(STATUS "Already gone: ${path}")
  endif()
endforeach()

if(other_stays)
  list(JOIN dirs "\n" text)
  file(WRITE "${root}${handover}" "${text}\n")
endif()

# Deepest first, so that a parent is empty when its turn comes; rmdir takes
# only an empty directory, and a directory still in use stays.
set(sorted "")
foreach(dir IN LISTS dirs)
  string(LENGTH "${dir}" length)
  math(EXPR key "100000 - ${length}")
  list(APPEND sorted "${key}|${dir}")
endforeach()
list(SORT sorted COMPARE NATURAL)
foreach(entry IN LISTS sorted)
  string(REGEX REPLACE "^[0-9]+\\|" "" dir "${entry}")
  if(IS_DIRECTORY "${root}${dir}")
    execute_process(COMMAND rmdir "${root}${dir}" RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
    if(rc EQUAL 0)
      message(STATUS "Removing directory ${root}${dir}")
    endif()
  endif()
endforeach()

# Uninstalled: a second run has nothing to do, and the next install of this
# build starts a record of its own.
file(REMOVE "${RECORD}")
