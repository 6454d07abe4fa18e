# SPDX-License-Identifier: MIT
# PCRE2's 8-bit library, whose JIT is a peer of the benchmark, through
# pkg-config's libpcre2-8, as the target PCRE2::PCRE2.  A find module, so
# that CMAKE_DISABLE_FIND_PACKAGE_PCRE2, or no pkg-config, leaves it not
# found, as on a machine without it.
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(TOVAN_LIBPCRE2 QUIET IMPORTED_TARGET libpcre2-8)
endif()
include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(PCRE2
  REQUIRED_VARS TOVAN_LIBPCRE2_LINK_LIBRARIES VERSION_VAR TOVAN_LIBPCRE2_VERSION)
if(PCRE2_FOUND AND NOT TARGET PCRE2::PCRE2)
  add_library(PCRE2::PCRE2 ALIAS PkgConfig::TOVAN_LIBPCRE2)
endif()
