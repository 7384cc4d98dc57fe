# The Windows package: a ZIP of the three programs, the licence, the README
# and the manual pages as text, with Windows line ends.
if(WIN32)
  foreach(document LICENSE README.md)
    get_filename_component(name ${document} NAME_WE)
    set(text ${CMAKE_CURRENT_BINARY_DIR}/${name}.txt)
    file(READ ${PROJECT_SOURCE_DIR}/${document} content)
    file(CONFIGURE OUTPUT ${text} CONTENT "${content}" NEWLINE_STYLE CRLF)
    install(FILES ${text} DESTINATION .)
  endforeach()
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_NAME console-exercises)
  set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
  set(CPACK_SYSTEM_NAME win64)
  set(CPACK_STRIP_FILES TRUE)
  include(CPack)
  return()
endif()

# The Debian package of the three programs and their manual pages.
set(CONSOLE_PACKAGE_MAINTAINER "Console exercises maintainers <maintainers@example.invalid>"
    CACHE STRING "Maintainer field of the Debian package")
set(package_name console-exercises)
set(package_documents ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package_name})

# The changelog of this native package; its newest entry must be this version.
set(changelog ${PROJECT_SOURCE_DIR}/packaging/changelog)
file(STRINGS ${changelog} newest_entry LIMIT_COUNT 1)
if(NOT newest_entry MATCHES "^${package_name} \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog begins with \"${newest_entry}\": "
    "give version ${PROJECT_VERSION} its entry first.")
endif()
find_program(GZIP_EXECUTABLE gzip REQUIRED)
set(compressed_changelog ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
add_custom_command(
  OUTPUT ${compressed_changelog}
  COMMAND ${GZIP_EXECUTABLE} -9 -n -c ${changelog} > ${compressed_changelog}
  DEPENDS ${changelog}
  VERBATIM)
add_custom_target(package_changelog ALL DEPENDS ${compressed_changelog})

# The machine-readable copyright file, its notice and terms taken from LICENSE.
set(licence_file ${PROJECT_SOURCE_DIR}/LICENSE)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${licence_file} ${changelog})
file(READ ${licence_file} licence)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]+)" notice "${licence}")
set(copyright_holders "${CMAKE_MATCH_1}")
string(FIND "${licence}" "Permission is hereby granted" terms_start)
string(SUBSTRING "${licence}" ${terms_start} -1 licence_terms)
string(STRIP "${licence_terms}" licence_terms)
# In the copyright format a continuation line starts with a blank, an empty one is " .".
string(REPLACE "\n\n" "\n.\n" licence_terms "${licence_terms}")
string(REPLACE "\n" "\n " licence_terms "${licence_terms}")
set(copyright_file ${CMAKE_CURRENT_BINARY_DIR}/copyright)
file(CONFIGURE OUTPUT ${copyright_file} @ONLY CONTENT
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: ${package_name}

Files: *
Copyright: ${copyright_holders}
License: Expat
 ${licence_terms}
")
install(FILES ${copyright_file} ${compressed_changelog} DESTINATION ${package_documents})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${package_name})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "console-exercises")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "three console number exercises: loopsum, matrows, piecewise")
set(CPACK_PACKAGE_DESCRIPTION
    "Three small programs for the terminal, each of which clears the screen,
shows its lines and waits for one key: loopsum sums 1/x^2 over twenty points
with four kinds of loop, matrows shows a random 4x2 matrix with its row sums
and their signs, and piecewise reads a real x and prints a function of three
cases. Reals are stored in a 48-bit format and computed with 80-bit
precision, and printed in fixed notation with three decimals.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES TRUE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CONSOLE_PACKAGE_MAINTAINER}")
# Numeric exercises: Debian's section for mathematics.
set(CPACK_DEBIAN_PACKAGE_SECTION math)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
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
