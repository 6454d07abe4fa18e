# SPDX-License-Identifier: MIT
# armhf (32-bit ARM, hard float), run under qemu-user.
set(TOVAN_CROSS_TRIPLE arm-linux-gnueabihf)
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm -L /usr/${TOVAN_CROSS_TRIPLE})
include(${CMAKE_CURRENT_LIST_DIR}/debian.cmake)
