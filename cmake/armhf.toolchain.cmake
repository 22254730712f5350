# Debian armhf (32-bit ARMv7 with hardware floating point: a Raspberry Pi 2 or later under a
# 32-bit system):
#   cmake -S . -B build-armhf -DCMAKE_TOOLCHAIN_FILE=cmake/armhf.toolchain.cmake ...
set(MERVANO_CROSS_DEBIAN_ARCH armhf)
set(MERVANO_CROSS_TRIPLET arm-linux-gnueabihf)
set(MERVANO_CROSS_PROCESSOR arm)
set(MERVANO_CROSS_QEMU qemu-arm-static)
include(${CMAKE_CURRENT_LIST_DIR}/debian_cross.cmake)
