# Cross-building for 64-bit Arm Linux with Debian's cross compilers
# (g++-aarch64-linux-gnu), against the arm64 libraries that multiarch installs
# beside the host's (libvterm-dev:arm64 and the like, under
# /usr/lib/aarch64-linux-gnu). Tests, and the discovery of gtest cases, run
# under qemu's user-mode emulator.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# qemu's static build first: a dynamic one would hand the arm64 library that
# a test preloads (LD_PRELOAD) to the host's own loader, which complains on
# the terminal under test. No -L: the target's loader and C library come from
# multiarch at their usual places, and qemu 7.2 given -L hangs in every
# fork() child.
find_program(CONSOLE_AARCH64_EMULATOR NAMES qemu-aarch64-static qemu-aarch64
  NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CONSOLE_AARCH64_EMULATOR})

# pkg-config reads only the target's .pc files, never the host's.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
