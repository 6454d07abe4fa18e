# SPDX-License-Identifier: MIT
# ppc64el (64-bit POWER, little-endian), run under qemu-user.
set(TOVAN_CROSS_TRIPLE powerpc64le-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR ppc64le)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-ppc64le -L /usr/${TOVAN_CROSS_TRIPLE})
include(${CMAKE_CURRENT_LIST_DIR}/debian.cmake)
