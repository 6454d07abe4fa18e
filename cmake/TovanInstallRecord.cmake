# SPDX-License-Identifier: MIT
# Run at install time, first (STEP begin) and last (STEP end) of the install
# rules, so that the uninstall target knows what this install did.  CMake's
# install_manifest.txt lists the files without $DESTDIR and says nothing of
# directories, or of which files a shared and a static build installed into
# one prefix both put there; the record written here does.
#
# begin expects TOVAN_DIRS (the install directories, relative to the prefix
# or absolute) and notes which of them, and of their parents up to the
# prefix (under $DESTDIR: up to the staging tree itself), do not exist yet.  end expects TOVAN_RECORD, TOVAN_KIND (shared or static),
# TOVAN_CMAKE_DIR, TOVAN_DOC_DIR and TOVAN_COMMAND (the command's name, or
# empty), and writes the record:
#  - DESTDIR and PREFIX, as they were;
#  - OWN: the files of this kind alone (its library and CMake targets);
#  - COMMON: what either kind installs (header, .pc, CMake package, manual,
#    licence, documents, and the command);
#  - COMMAND_FILES, COMMAND_HASH: the command and its page, and the hash of
#    the command as installed: a shared build's command needs the shared
#    library, so it goes with it while its bytes are still this build's;
#  - OTHER: the other kind's CMake targets file, whose presence at uninstall
#    time means the common files are still in use;
#  - DIRS: the directories this install (or an earlier one of this build
#    into the same place) made, and tovan's own ones.
# Paths are without $DESTDIR.

cmake_policy(VERSION 3.25)
if(STEP STREQUAL "begin")
  set(_tovan_made_dirs "")
  foreach(dir IN LISTS TOVAN_DIRS)
    if(IS_ABSOLUTE "${dir}")
      set(path "${dir}")
    else()
      set(path "${CMAKE_INSTALL_PREFIX}/${dir}")
    endif()
    cmake_path(NORMAL_PATH path)
    string(REGEX REPLACE "/$" "" path "${path}")
    while(TRUE)
      if(NOT IS_DIRECTORY "$ENV{DESTDIR}${path}")
        list(APPEND _tovan_made_dirs "${path}")
      endif()
      if(path STREQUAL "/" OR (path STREQUAL CMAKE_INSTALL_PREFIX AND "$ENV{DESTDIR}" STREQUAL ""))
        break()
      endif()
      get_filename_component(path "${path}" DIRECTORY)
    endwhile()
  endforeach()
  list(REMOVE_DUPLICATES _tovan_made_dirs)
  return()
endif()

function(_tovan_abs out dir)
  if(IS_ABSOLUTE "${dir}")
    set(${out} "${dir}" PARENT_SCOPE)
  else()
    set(${out} "${CMAKE_INSTALL_PREFIX}/${dir}" PARENT_SCOPE)
  endif()
endfunction()

# The directories an earlier install of this build into the same place
# made: installing twice must not make the first one's directories stay.
function(_tovan_earlier_dirs out)
  set(${out} "" PARENT_SCOPE)
  if(EXISTS "${TOVAN_RECORD}")
    include("${TOVAN_RECORD}")
    if(INSTALLED_DESTDIR STREQUAL "$ENV{DESTDIR}" AND INSTALLED_PREFIX STREQUAL CMAKE_INSTALL_PREFIX)
      set(${out} "${INSTALLED_DIRS}" PARENT_SCOPE)
    endif()
  endif()
endfunction()

if(TOVAN_KIND STREQUAL "shared")
  set(other static)
else()
  set(other shared)
endif()
_tovan_abs(cmake_dir "${TOVAN_CMAKE_DIR}")
_tovan_abs(doc_dir "${TOVAN_DOC_DIR}")

set(own "")
set(common "")
set(command_files "")
set(command_hash "")
foreach(file IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
  get_filename_component(name "${file}" NAME)
  if(name MATCHES "^libtovan\\.(a|so(\\.[0-9]+)*)$" OR name MATCHES "^tovan-${TOVAN_KIND}-targets(-.*)?\\.cmake$")
    list(APPEND own "${file}")
  else()
    list(APPEND common "${file}")
    if(TOVAN_COMMAND AND name MATCHES "^${TOVAN_COMMAND}(\\.1)?$")
      list(APPEND command_files "${file}")
      if(name STREQUAL TOVAN_COMMAND)
        file(SHA256 "$ENV{DESTDIR}${file}" command_hash)
      endif()
    endif()
  endif()
endforeach()

_tovan_earlier_dirs(earlier)
list(APPEND _tovan_made_dirs ${earlier} "${cmake_dir}" "${doc_dir}")
list(REMOVE_DUPLICATES _tovan_made_dirs)

set(value_DESTDIR "$ENV{DESTDIR}")
set(value_PREFIX "${CMAKE_INSTALL_PREFIX}")
set(value_KIND "${TOVAN_KIND}")
set(value_OTHER "${cmake_dir}/tovan-${other}-targets.cmake")
set(value_OWN "${own}")
set(value_COMMON "${common}")
set(value_COMMAND_FILES "${command_files}")
set(value_COMMAND_HASH "${command_hash}")
set(value_DIRS "${_tovan_made_dirs}")
set(text "# Written by the last install of this build; read by its uninstall target.\n")
foreach(var IN ITEMS DESTDIR PREFIX KIND OTHER OWN COMMON COMMAND_FILES COMMAND_HASH DIRS)
  string(APPEND text "set(INSTALLED_${var} [==[${value_${var}}]==])\n")
endforeach()
file(WRITE "${TOVAN_RECORD}" "${text}")
