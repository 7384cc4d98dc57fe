# Building for WebAssembly with Debian's emscripten (the emscripten package),
# through the platform file it ships. Its frozen cache of system libraries is
# used as it is: no private EM_CACHE, which would have to be built online.
find_program(CONSOLE_EM_CONFIG em-config REQUIRED)
execute_process(COMMAND ${CONSOLE_EM_CONFIG} EMSCRIPTEN_ROOT
  OUTPUT_VARIABLE console_emscripten_root OUTPUT_STRIP_TRAILING_WHITESPACE
  COMMAND_ERROR_IS_FATAL ANY)
include(${console_emscripten_root}/cmake/Modules/Platform/Emscripten.cmake)

# The optimising link runs emscripten's JavaScript tools, which need Debian's
# node modules (node-acorn); a node from elsewhere does not look there.
find_path(CONSOLE_DEBIAN_NODE_MODULES acorn/package.json
  PATHS /usr/share/nodejs /usr/lib/nodejs NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=${CONSOLE_DEBIAN_NODE_MODULES})

# Programs built for node run under it; its own fetch would take the module's
# file name for an address.
find_program(CONSOLE_NODE node NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CONSOLE_NODE} --no-experimental-fetch)
