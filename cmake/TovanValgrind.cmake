# SPDX-License-Identifier: MIT
# Sets TOVAN_HAVE_VALGRIND_H to 0 or 1.  The vector scans read whole aligned
# blocks, which memcheck cannot tell from overreads; with valgrind's header
# the library asks whether it runs under valgrind and takes the plain loops
# if so.  Without it the library still builds, and says so here, since the
# same sources then make a library that behaves differently under valgrind.
# Setting TOVAN_HAVE_VALGRIND_H=0 beforehand builds without the header.
include(CheckIncludeFileCXX)
check_include_file_cxx(valgrind/valgrind.h TOVAN_HAVE_VALGRIND_H)
if(TOVAN_HAVE_VALGRIND_H)
  set(TOVAN_HAVE_VALGRIND_H 1)
  message(STATUS "tovan: with <valgrind/valgrind.h>: the vector scans step aside under valgrind")
elseif(TOVAN_REQUIRE_VALGRIND_H)
  message(FATAL_ERROR "tovan: <valgrind/valgrind.h> not found, and TOVAN_REQUIRE_VALGRIND_H is on"
                      " (Debian: apt-get install valgrind)")
else()
  set(TOVAN_HAVE_VALGRIND_H 0)
  message(STATUS "tovan: without <valgrind/valgrind.h>: the vector scans run under valgrind too,"
                 " where memcheck may report their aligned block reads")
endif()
