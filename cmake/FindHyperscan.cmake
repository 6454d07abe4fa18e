# SPDX-License-Identifier: MIT
# Hyperscan (x86-64 only), a peer of the benchmark, through pkg-config's
# libhs, as the target Hyperscan::Hyperscan.  A find module, so that
# CMAKE_DISABLE_FIND_PACKAGE_Hyperscan, or no pkg-config, leaves it not
# found, as on a machine without it.
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(TOVAN_LIBHS QUIET IMPORTED_TARGET libhs)
endif()
include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(Hyperscan
  REQUIRED_VARS TOVAN_LIBHS_LINK_LIBRARIES VERSION_VAR TOVAN_LIBHS_VERSION)
if(Hyperscan_FOUND AND NOT TARGET Hyperscan::Hyperscan)
  add_library(Hyperscan::Hyperscan ALIAS PkgConfig::TOVAN_LIBHS)
endif()
