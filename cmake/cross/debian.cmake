# SPDX-License-Identifier: MIT
# What the toolchain files beside this one share: Debian's cross compilers
# <triple>-gcc and <triple>-g++; CMake's searches for the target's headers
# and libraries in the cross sysroot /usr/<triple> alone, for CMake packages
# there or in a prefix given (GoogleTest built for the target, an installed
# tovan), and for programs on the host.  Each file sets TOVAN_CROSS_TRIPLE,
# CMAKE_SYSTEM_PROCESSOR and the emulator that runs the target's programs
# here (ctest puts it before the tests' own programs).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${TOVAN_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${TOVAN_CROSS_TRIPLE}-g++)
# Tells the tests' own compiler runs (clang among them) the target too.
set(CMAKE_C_COMPILER_TARGET ${TOVAN_CROSS_TRIPLE})
set(CMAKE_CXX_COMPILER_TARGET ${TOVAN_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH /usr/${TOVAN_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
