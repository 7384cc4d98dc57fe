# Cross-building for s390x Linux, a big-endian processor, with Debian's
# cross compilers (g++-s390x-linux-gnu) and their own C library under
# /usr/s390x-linux-gnu: no test library exists there, so only the checks
# that need the layer alone are built (CONSOLE_PORTABLE_CHECKS), and they
# run under qemu's user-mode emulator, which takes the target's loader and
# libraries from that prefix.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(CMAKE_LIBRARY_ARCHITECTURE s390x-linux-gnu)

set(CMAKE_C_COMPILER s390x-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER s390x-linux-gnu-g++)

set(CMAKE_FIND_ROOT_PATH /usr/s390x-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# qemu's static build: a dynamic one would hand the s390x library that a
# check preloads (LD_PRELOAD, the frozen clock) to the host's own loader.
find_program(CONSOLE_S390X_EMULATOR NAMES qemu-s390x-static qemu-s390x
  NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CONSOLE_S390X_EMULATOR};-L;/usr/s390x-linux-gnu)
