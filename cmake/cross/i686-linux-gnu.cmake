# SPDX-License-Identifier: MIT
# i386, run natively by an x86-64 kernel through the cross sysroot's own
# dynamic loader (qemu-i386 hangs on a thread with a small stack).
set(TOVAN_CROSS_TRIPLE i686-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/${TOVAN_CROSS_TRIPLE}/lib/ld-linux.so.2
    --library-path /usr/${TOVAN_CROSS_TRIPLE}/lib)
include(${CMAKE_CURRENT_LIST_DIR}/debian.cmake)
