# Cross-building for 64-bit Windows with Debian's mingw-w64 compilers, in
# their posix-threads variant (g++-mingw-w64-x86-64-posix), whose C++ library
# has std::thread and friends. Tests run under wine: the build writes a small
# launcher that gives wine a prefix of its own inside the build tree and
# silences its debug channels (see cmake/windows.cmake).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

# Headers and libraries come from the mingw-w64 tree only; programs such as
# wine and the host's compilers from the host.
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(CONSOLE_WINE NAMES wine wine64 NO_CMAKE_FIND_ROOT_PATH REQUIRED)
