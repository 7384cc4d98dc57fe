# console_add_exercise: one exercise over the console layer, made as the
# layer's own programs are made, on POSIX, on Windows (mingw-w64) and for the
# web (emscripten). Shipped in the ConsoleExercises package and read by the
# layer's own build and by a project that adds the layer as a subproject.
#
#   console_add_exercise(NAME SOURCES file... [VERSION v] [USAGE text] [MANUAL page.N])
#
# NAME's --help and --version (console::HandleCommandLine(argc, argv)) then
# say NAME, v and text, and point to the manual page if there is one.
include_guard(GLOBAL)
include(GNUInstallDirs)

# text as the body of a C++ string literal, a line's text per literal.
function(_console_cxx_string_literal out text)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  string(REPLACE "\t" "\\t" text "${text}")
  string(REPLACE "\r" "\\r" text "${text}")
  # An @ would be taken for a variable by file(CONFIGURE).
  string(REPLACE "@" "\\100" text "${text}")
  string(REPLACE "\n" "\\n\"\n    \"" text "${text}")
  set(${out} "\"${text}\"" PARENT_SCOPE)
endfunction()

# The definition of console::kThisExercise, written beside the build's
# objects and compiled into the program.
function(_console_exercise_identity name version usage manual out)
  _console_cxx_string_literal(name_literal "${name}")
  _console_cxx_string_literal(version_literal "${version}")
  _console_cxx_string_literal(usage_literal "${usage}")
  _console_cxx_string_literal(manual_literal "${manual}")
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${name}_exercise_identity.cpp)
  file(CONFIGURE OUTPUT ${source} @ONLY CONTENT [[
// Written by console_add_exercise: what --help and --version say of @name@.
#include <console/command_line.h>

namespace console {

const ExerciseIdentity kThisExercise{
    @name_literal@,
    @version_literal@,
    @usage_literal@,
    @manual_literal@};

}  // namespace console
]])
  set(${out} ${source} PARENT_SCOPE)
endfunction()

# The manual page installed as the platform reads it: compressed into
# man/manN on POSIX, as plain text into doc/ on Windows where groff is at hand.
function(_console_exercise_manual name page)
  get_filename_component(page_file ${page} NAME)
  string(REGEX MATCH "[^.]+$" section "${page_file}")
  if(WIN32)
    find_program(CONSOLE_GROFF_EXECUTABLE groff NO_CMAKE_FIND_ROOT_PATH)
    if(NOT CONSOLE_GROFF_EXECUTABLE)
      install(FILES ${page} DESTINATION doc)
      return()
    endif()
    get_filename_component(page_name ${page} NAME_WE)
    set(text ${CMAKE_CURRENT_BINARY_DIR}/${page_name}.txt)
    add_custom_command(
      OUTPUT ${text}
      COMMAND ${CONSOLE_GROFF_EXECUTABLE} -man -Tutf8 -P-c -P-b -P-u ${page} > ${text}
      DEPENDS ${page}
      VERBATIM)
    add_custom_target(${name}_manual ALL DEPENDS ${text})
    install(FILES ${text} DESTINATION doc)
    return()
  endif()
  find_program(CONSOLE_GZIP_EXECUTABLE gzip NO_CMAKE_FIND_ROOT_PATH)
  if(NOT CONSOLE_GZIP_EXECUTABLE)
    install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
    return()
  endif()
  set(compressed ${CMAKE_CURRENT_BINARY_DIR}/${page_file}.gz)
  add_custom_command(
    OUTPUT ${compressed}
    COMMAND ${CONSOLE_GZIP_EXECUTABLE} -9 -n -c ${page} > ${compressed}
    DEPENDS ${page}
    VERBATIM)
  add_custom_target(${name}_manual ALL DEPENDS ${compressed})
  install(FILES ${compressed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endfunction()

# The terminal page's own files, copied once into each folder that holds
# exercises' pages.
function(_console_web_assets_into directory out_target)
  get_property(assets GLOBAL PROPERTY CONSOLE_EXERCISES_WEB_ASSETS)
  get_property(assets_target GLOBAL PROPERTY CONSOLE_EXERCISES_WEB_ASSETS_TARGET)
  if(NOT assets)
    message(FATAL_ERROR "console_add_exercise: the layer's web page files are not known; "
      "use a kit built with emscripten, or the layer as a subproject of an emscripten build.")
  endif()
  string(MD5 key "${directory}")
  set(target console_web_assets_${key})
  if(NOT TARGET ${target})
    set(copies)
    foreach(file console_page.js console_page.css favicon.svg xterm.js xterm.js.map xterm.css
        xterm-LICENSE.txt)
      add_custom_command(
        OUTPUT ${directory}/${file}
        COMMAND ${CMAKE_COMMAND} -E copy ${assets}/${file} ${directory}/${file}
        DEPENDS ${assets}/${file} ${assets_target}
        VERBATIM)
      list(APPEND copies ${directory}/${file})
    endforeach()
    add_custom_target(${target} ALL DEPENDS ${copies})
    install(FILES ${copies} DESTINATION ${CMAKE_INSTALL_DATADIR}/${PROJECT_NAME}/web)
  endif()
  set(${out_target} ${target} PARENT_SCOPE)
endfunction()

# NAME.html beside NAME.js and NAME.wasm: a page whose terminal runs the
# exercise, with its --help as the description.
function(_console_exercise_web_page name)
  # Asyncify lets a key wait suspend the program and give the page back its
  # events; the loader also runs under node, where the page is made.
  target_link_options(${name} PRIVATE
    # Room to keep the frames from main down to a key wait while it waits.
    -sASYNCIFY -sASYNCIFY_STACK_SIZE=16384
    -sMODULARIZE -sEXPORT_NAME=createConsoleProgram -sENVIRONMENT=web,node
    # No files, no eval (a page may forbid it); memory for a run's static
    # variables and a stack well beyond what the layer takes.
    -sFILESYSTEM=0 -sDYNAMIC_EXECUTION=0
    -sINITIAL_MEMORY=2MB -sTOTAL_STACK=512KB)
  get_target_property(directory ${name} RUNTIME_OUTPUT_DIRECTORY)
  if(NOT directory)
    set(directory ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  _console_web_assets_into(${directory} assets_target)
  get_property(assets GLOBAL PROPERTY CONSOLE_EXERCISES_WEB_ASSETS)
  set(node ${CMAKE_CROSSCOMPILING_EMULATOR})
  if(NOT node)
    find_program(CONSOLE_NODE node NO_CMAKE_FIND_ROOT_PATH REQUIRED)
    set(node ${CONSOLE_NODE})
  endif()
  set(index_link)
  if(CONSOLE_EXERCISE_INDEX_LINK)
    set(index_link --index-link "${CONSOLE_EXERCISE_INDEX_LINK}")
  endif()
  add_custom_command(
    OUTPUT ${directory}/${name}.html
    COMMAND ${node} ${assets}/make_pages.cjs page ${directory} ${assets} ${name} ${index_link}
    DEPENDS ${name} ${assets}/make_pages.cjs ${assets}/program.html.in ${assets_target}
    VERBATIM)
  add_custom_target(${name}_page ALL DEPENDS ${directory}/${name}.html)
  install(FILES ${directory}/${name}.html ${directory}/${name}.js ${directory}/${name}.wasm
    DESTINATION ${CMAKE_INSTALL_DATADIR}/${PROJECT_NAME}/web)
endfunction()

function(console_add_exercise name)
  cmake_parse_arguments(PARSE_ARGV 1 exercise "" "VERSION;USAGE;MANUAL" "SOURCES")
  if(exercise_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "console_add_exercise(${name}): unknown arguments "
      "\"${exercise_UNPARSED_ARGUMENTS}\"")
  endif()
  if(NOT exercise_SOURCES)
    message(FATAL_ERROR "console_add_exercise(${name}): no SOURCES")
  endif()
  set(manual_name)
  if(exercise_MANUAL)
    get_filename_component(exercise_MANUAL ${exercise_MANUAL} ABSOLUTE)
    get_filename_component(manual_name ${exercise_MANUAL} NAME_WE)
  endif()
  _console_exercise_identity(${name} "${exercise_VERSION}" "${exercise_USAGE}"
    "${manual_name}" identity)
  add_executable(${name} ${exercise_SOURCES} ${identity})
  target_link_libraries(${name} PRIVATE ConsoleExercises::console)
  if(EMSCRIPTEN)
    _console_exercise_web_page(${name})
    return()
  endif()
  if(WIN32 AND MINGW)
    # Only Windows' own DLLs beside the .exe: the compiler's run-time inside.
    target_link_options(${name} PRIVATE -static)
  elseif(NOT APPLE AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    # The C++ run-time inside, so the program starts as fast as a C program;
    # the C library stays shared, so clock interposers still work.
    target_link_options(${name} PRIVATE -static-libstdc++ -static-libgcc)
  endif()
  install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  if(exercise_MANUAL)
    _console_exercise_manual(${name} ${exercise_MANUAL})
  endif()
endfunction()
