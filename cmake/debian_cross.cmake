# A cross build for another Debian architecture, with Debian's cross compiler for it
# (crossbuild-essential-<arch>) and the target's libraries installed through multiarch
# (dpkg --add-architecture <arch>; apt-get install libfoo-dev:<arch>): the target's
# libraries are in /usr/lib/<triplet>, its headers in /usr/include and
# /usr/include/<triplet>, beside the build machine's own. The target's programs (the tests,
# the door they start) run under QEMU's user-mode emulation.
#
# Included by the toolchain file of each architecture, which sets MERVANO_CROSS_TRIPLET
# (aarch64-linux-gnu), MERVANO_CROSS_PROCESSOR (aarch64) and MERVANO_CROSS_QEMU
# (qemu-aarch64-static).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${MERVANO_CROSS_PROCESSOR})
set(CMAKE_LIBRARY_ARCHITECTURE ${MERVANO_CROSS_TRIPLET})

find_program(MERVANO_CROSS_CXX ${MERVANO_CROSS_TRIPLET}-g++)
if(NOT MERVANO_CROSS_CXX)
  message(FATAL_ERROR "No ${MERVANO_CROSS_TRIPLET}-g++: apt-get install "
                      "crossbuild-essential-${MERVANO_CROSS_DEBIAN_ARCH}")
endif()
set(CMAKE_CXX_COMPILER ${MERVANO_CROSS_CXX})
set(CMAKE_C_COMPILER ${MERVANO_CROSS_TRIPLET}-gcc)

# Libraries and headers are the target's (multiarch keeps them apart by the triplet); the
# programs the build runs (scdoc, npm, node) are the build machine's.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)

# pkg-config reads the target's .pc files only, never the build machine's.
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/${MERVANO_CROSS_TRIPLET}/pkgconfig:/usr/share/pkgconfig")
unset(ENV{PKG_CONFIG_PATH})

# CTest and gtest_discover_tests run the target's programs under QEMU. The programs the
# tests start themselves (the door, the gateway, the tools) are run through binfmt_misc,
# which the emulator's package registers.
find_program(MERVANO_CROSS_EMULATOR ${MERVANO_CROSS_QEMU})
if(MERVANO_CROSS_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${MERVANO_CROSS_EMULATOR})
endif()
