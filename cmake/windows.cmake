# What a Windows build adds: programs and tests linked statically, so no DLL
# of the compiler's has to stand beside them, and a launcher through which
# CMake and CTest run the build's programs under wine.
add_link_options(-static)

if(CMAKE_CROSSCOMPILING)
  # wine's prefix (its C: drive and registry) lives inside the build tree, so
  # a build never touches the user's own ~/.wine, and removing the tree
  # removes it. Its debug channels are silent: their lines would mix into
  # what the tests read.
  set(CONSOLE_WINE_PREFIX ${PROJECT_BINARY_DIR}/wine-prefix)
  set(CONSOLE_WINE_LAUNCHER ${PROJECT_BINARY_DIR}/wine-run)
  file(CONFIGURE OUTPUT ${CONSOLE_WINE_LAUNCHER} @ONLY CONTENT [[
#!/bin/sh
# Runs a Windows program of this build under wine, in the build's own prefix.
WINEPREFIX='@CONSOLE_WINE_PREFIX@'
WINEDEBUG=-all
export WINEPREFIX WINEDEBUG
exec '@CONSOLE_WINE@' "$@"
]])
  file(CHMOD ${CONSOLE_WINE_LAUNCHER}
    PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
      WORLD_READ WORLD_EXECUTE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CONSOLE_WINE_LAUNCHER})
endif()
