# The Debian package of the three programs and their manual pages.
set(CONSOLE_PACKAGE_MAINTAINER "Console exercises maintainers <maintainers@example.invalid>"
    CACHE STRING "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME console-exercises)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "console-exercises")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "three console number exercises: loopsum, matrows, piecewise")
set(CPACK_PACKAGE_DESCRIPTION
    "loopsum sums 1/x^2 over twenty points with four kinds of loop, matrows
shows a random 4x2 matrix with its row sums and their signs, and piecewise
reads a real x and prints a function of three cases. Reals are stored in a
48-bit format and computed with 80-bit precision.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES TRUE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CONSOLE_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The package is for the machine the programs were built for: in a cross
# build that is not the one building it, which CPack would ask dpkg about.
find_program(DPKG_ARCHITECTURE_EXECUTABLE dpkg-architecture)
if(DPKG_ARCHITECTURE_EXECUTABLE AND CMAKE_LIBRARY_ARCHITECTURE)
  execute_process(
    COMMAND ${DPKG_ARCHITECTURE_EXECUTABLE} -qDEB_HOST_ARCH -t ${CMAKE_LIBRARY_ARCHITECTURE}
    OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE
    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET COMMAND_ERROR_IS_FATAL ANY)
endif()
include(CPack)
