# Installs the web kit of this build into a fresh prefix and builds each
# exercise against it, out of this tree, as a teacher would, each with the
# same configure line into BINARY/<its source folder's name>:
# cmake -DBUILD=... -DPREFIX=... -DSOURCES=<folder>[;<folder>...] -DBINARY=...
#   -DGENERATOR=... -DTOOLCHAIN=... -P this.
# A fresh prefix and builds each time, so no file left from a run before can
# stand in for one the kit no longer installs.
file(REMOVE_RECURSE ${PREFIX} ${BINARY})
execute_process(
  COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX} --component dev
  COMMAND_ERROR_IS_FATAL ANY)
# Emscripten's platform looks for packages under its root path only, so the
# prefix joins that path.
foreach(source ${SOURCES})
  get_filename_component(name ${source} NAME)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${source} -B ${BINARY}/${name} -G ${GENERATOR}
      -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN} -DCMAKE_BUILD_TYPE=Release
      -DCMAKE_FIND_ROOT_PATH=${PREFIX}
    COMMAND_ERROR_IS_FATAL ANY)
  execute_process(
    COMMAND ${CMAKE_COMMAND} --build ${BINARY}/${name} -j2
    COMMAND_ERROR_IS_FATAL ANY)
endforeach()
