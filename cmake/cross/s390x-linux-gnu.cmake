# SPDX-License-Identifier: MIT
# s390x, big-endian, run under qemu-user.
set(TOVAN_CROSS_TRIPLE s390x-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-s390x -L /usr/${TOVAN_CROSS_TRIPLE})
include(${CMAKE_CURRENT_LIST_DIR}/debian.cmake)
