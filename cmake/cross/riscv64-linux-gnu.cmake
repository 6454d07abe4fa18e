# SPDX-License-Identifier: MIT
# riscv64, run under qemu-user.
set(TOVAN_CROSS_TRIPLE riscv64-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-riscv64 -L /usr/${TOVAN_CROSS_TRIPLE})
include(${CMAKE_CURRENT_LIST_DIR}/debian.cmake)
