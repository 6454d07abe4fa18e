# SPDX-License-Identifier: MIT
# Run at install time, so that the prefix is the one installed into (which
# `cmake --install --prefix` may change after configuring).  A relative
# libdir or includedir is written relative to ${prefix}, an absolute one as is.
# Expects TOVAN_PC_IN, TOVAN_PC_OUT, TOVAN_LIBDIR, TOVAN_INCLUDEDIR,
# PROJECT_VERSION and PROJECT_DESCRIPTION.
set(prefix "${CMAKE_INSTALL_PREFIX}")
foreach(kind IN ITEMS libdir includedir)
  string(TOUPPER "TOVAN_${kind}" var)
  if(IS_ABSOLUTE "${${var}}")
    set(${kind} "${${var}}")
  else()
    set(${kind} "\${prefix}/${${var}}")
  endif()
endforeach()
configure_file("${TOVAN_PC_IN}" "${TOVAN_PC_OUT}" @ONLY)
if(IS_ABSOLUTE "${TOVAN_LIBDIR}")
  set(pcdir "${TOVAN_LIBDIR}/pkgconfig")
else()
  set(pcdir "${CMAKE_INSTALL_PREFIX}/${TOVAN_LIBDIR}/pkgconfig")
endif()
file(INSTALL DESTINATION "${pcdir}" TYPE FILE FILES "${TOVAN_PC_OUT}")
