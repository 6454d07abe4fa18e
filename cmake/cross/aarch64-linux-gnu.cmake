# SPDX-License-Identifier: MIT
# arm64, run under qemu-user.
set(TOVAN_CROSS_TRIPLE aarch64-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /usr/${TOVAN_CROSS_TRIPLE})
include(${CMAKE_CURRENT_LIST_DIR}/debian.cmake)
