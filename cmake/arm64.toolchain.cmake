# Debian arm64 (64-bit ARM: a Raspberry Pi 3, 4 or 5 under a 64-bit system):
#   cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/arm64.toolchain.cmake ...
set(MERVANO_CROSS_DEBIAN_ARCH arm64)
set(MERVANO_CROSS_TRIPLET aarch64-linux-gnu)
set(MERVANO_CROSS_PROCESSOR aarch64)
set(MERVANO_CROSS_QEMU qemu-aarch64-static)
include(${CMAKE_CURRENT_LIST_DIR}/debian_cross.cmake)
