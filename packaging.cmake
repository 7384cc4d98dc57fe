# The Windows package: a ZIP of the three programs at its top, a README for
# a Windows user, the licence and the manual pages as text in doc\, each text
# with Windows line ends.
if(WIN32)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/README.txt.in
    ${CMAKE_CURRENT_BINARY_DIR}/README.txt @ONLY NEWLINE_STYLE CRLF)
  configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${CMAKE_CURRENT_BINARY_DIR}/LICENSE.txt
    @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/README.txt ${CMAKE_CURRENT_BINARY_DIR}/LICENSE.txt
    DESTINATION .)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_NAME console-exercises)
  set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
  set(CPACK_SYSTEM_NAME win64)
  set(CPACK_STRIP_FILES TRUE)
  # The programs for a user; the kit (headers, library, CMake package) is
  # for a teacher, who installs it from the build. One monolithic install of
  # the programs' component keeps the ZIP's one name and folder (a component
  # list alone would be ignored without a ZIP per component).
  set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};${PROJECT_NAME};programs;/")
  include(CPack)
  return()
endif()

# The Debian packages: console-exercises, the three programs and their
# manual pages, and console-exercises-dev, the kit to build exercises with.
set(CONSOLE_PACKAGE_MAINTAINER "Console exercises maintainers <maintainers@example.invalid>"
    CACHE STRING "Maintainer field of the Debian packages")
set(package_name console-exercises)
set(dev_package_name ${package_name}-dev)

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
# Debian wants both files in each binary package's own documents folder.
install(FILES ${copyright_file} ${compressed_changelog}
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package_name} COMPONENT programs)
install(FILES ${copyright_file} ${compressed_changelog}
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${dev_package_name} COMPONENT dev)

# CMake never strips a static library; a package's loses its debug
# sections, as Debian's own tools do, and keeps its symbols for the linker.
if(CMAKE_STRIP)
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-debug
        --remove-section=.comment --remove-section=.note --enable-deterministic-archives
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/$<TARGET_FILE_NAME:console>\"
        COMMAND_ERROR_IS_FATAL ANY)
    endif()" COMPONENT dev)
endif()

# The C++ library whose headers the kit's objects were compiled against:
# libstdc++-N-dev of the compiler's own GCC, where it has one.
execute_process(
  COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++.so
  OUTPUT_VARIABLE cxx_library OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
set(cxx_library_package)
if(cxx_library MATCHES "/gcc(-cross)?/[^/]+/([0-9]+)/libstdc\\+\\+\\.so$")
  set(gcc_major ${CMAKE_MATCH_2})
  set(cxx_library_package "libstdc++-${gcc_major}-dev")
  set(cxx_compiler_package "g++ (>= 4:${gcc_major}) | c++-compiler")
else()
  set(cxx_compiler_package "g++ | c++-compiler")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL programs dev)
set(CPACK_PACKAGE_NAME ${package_name})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "console-exercises")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES TRUE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CONSOLE_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Each description's first line is its summary: CPack would put one summary
# above both packages' texts.
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_NAME ${package_name})
set(CPACK_DEBIAN_PROGRAMS_DESCRIPTION
    "three console number exercises: loopsum, matrows, piecewise
Three small programs for the terminal, each of which clears the screen,
shows its lines and waits for one key: loopsum sums 1/x^2 over twenty points
with four kinds of loop, matrows shows a random 4x2 matrix with its row sums
and their signs, and piecewise reads a real x and prints a function of three
cases. Reals are stored in a 48-bit format and computed with 80-bit
precision, and printed in fixed notation with three decimals.")
# Numeric exercises: Debian's section for mathematics.
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SECTION math)
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_DEV_PACKAGE_NAME ${dev_package_name})
set(CPACK_DEBIAN_DEV_DESCRIPTION
    "console run-time layer for numeric exercises - development files
The layer under the console-exercises programs, to build exercises of one's
own with: reals stored in a 48-bit format and computed with 80-bit
precision, fixed-point output, typed input with a line editor, the screen
and key routines, and --help and --version answered for each exercise.
.
This package holds the headers, the static library, a CMake package
(find_package(ConsoleExercises) with the function console_add_exercise) and
a pkg-config file (console-exercises).")
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
# A static library has no run-time needs: only those of building with it.
set(CPACK_DEBIAN_DEV_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "${cxx_library_package}")
set(CPACK_DEBIAN_DEV_PACKAGE_RECOMMENDS "${cxx_compiler_package}, cmake (>= 3.18) | pkgconf")
# The packages are for the machine the programs were built for: in a cross
# build that is not the one building them, which CPack would ask dpkg about.
find_program(DPKG_ARCHITECTURE_EXECUTABLE dpkg-architecture)
if(DPKG_ARCHITECTURE_EXECUTABLE AND CMAKE_LIBRARY_ARCHITECTURE)
  execute_process(
    COMMAND ${DPKG_ARCHITECTURE_EXECUTABLE} -qDEB_HOST_ARCH -t ${CMAKE_LIBRARY_ARCHITECTURE}
    OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE
    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET COMMAND_ERROR_IS_FATAL ANY)
endif()

# Debian's hardening, as dpkg-buildflags hands it to a package's build for the
# packages' machine: stack protector, fortified C library calls, relocations
# read-only and bound at start. Not under the sanitizers: they check those
# calls their own way, and fortified ones would slip past them.
find_program(DPKG_BUILDFLAGS_EXECUTABLE dpkg-buildflags)
include(CMakeDependentOption)
cmake_dependent_option(CONSOLE_DEBIAN_HARDENING
  "Build the programs and the layer with Debian's hardening flags (dpkg-buildflags)" ON
  "DPKG_BUILDFLAGS_EXECUTABLE;CMAKE_SYSTEM_NAME STREQUAL Linux;NOT CONSOLE_SANITIZE;NOT CONSOLE_FUZZ"
  OFF)
# One of dpkg-buildflags' lists, without what the build type decides itself:
# optimisation, debug information and the sources' place in it.
function(_console_debian_hardening_flags out name)
  set(host)
  if(CPACK_DEBIAN_PACKAGE_ARCHITECTURE)
    set(host DEB_HOST_ARCH=${CPACK_DEBIAN_PACKAGE_ARCHITECTURE})
  endif()
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all ${host}
      ${DPKG_BUILDFLAGS_EXECUTABLE} --get ${name}
    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  separate_arguments(flags UNIX_COMMAND "${flags}")
  list(FILTER flags EXCLUDE REGEX "^-(O|g|f(file|debug|macro)-prefix-map=)")
  set(${out} ${flags} PARENT_SCOPE)
endfunction()
if(CONSOLE_DEBIAN_HARDENING)
  _console_debian_hardening_flags(preprocessor_flags CPPFLAGS)
  _console_debian_hardening_flags(compiler_flags CXXFLAGS)
  _console_debian_hardening_flags(linker_flags LDFLAGS)
  set(shown ${preprocessor_flags} ${compiler_flags} ${linker_flags})
  list(JOIN shown " " shown)
  message(STATUS "Debian's hardening: ${shown}")
  # glibc's fortified calls need an optimised build; unoptimised, its headers
  # warn, which -Werror makes an error.
  list(TRANSFORM preprocessor_flags REPLACE "^(-D_FORTIFY_SOURCE=.*)$"
    "$<$<NOT:$<CONFIG:Debug>>:\\1>")
  # The layer's objects are linked into the programs and shipped in the kit.
  foreach(target console loopsum matrows piecewise)
    target_compile_options(${target} PRIVATE ${preprocessor_flags} ${compiler_flags})
  endforeach()
  foreach(program loopsum matrows piecewise)
    target_link_options(${program} PRIVATE ${linker_flags})
  endforeach()
endif()
include(CPack)
