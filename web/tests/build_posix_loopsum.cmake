# Builds loopsum (and piecewise) for this machine, apart from the WebAssembly build that runs
# the browser tests: cmake -DSOURCE=... -DBINARY=... -DGENERATOR=... -P this.
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${BINARY} -G ${GENERATOR}
    -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
  COMMAND_ERROR_IS_FATAL ANY)
execute_process(
  COMMAND ${CMAKE_COMMAND} --build ${BINARY} --target loopsum piecewise
  COMMAND_ERROR_IS_FATAL ANY)
