# console_add_exercise: one exercise over the console layer, made as the
# layer's own programs are made, on POSIX, on Windows (mingw-w64) and for the
# web (emscripten). Shipped in the ConsoleExercises package and read by the
# layer's own build and by a project that adds the layer as a subproject.
#
#   console_add_exercise(NAME SOURCES file... [VERSION v] [USAGE text] [MANUAL page.N]
#                        [DESCRIPTION text] [COPYRIGHT text])
#
# NAME's --help and --version (console::HandleCommandLine(argc, argv)) then
# say NAME, v and text, and point to the manual page if there is one. On
# Windows the .exe also carries a version resource (what Explorer's Details
# tab shows): v as its file version, the project's version as its product's,
# DESCRIPTION (else the manual page's one-line summary, else the usage's first
# line) and COPYRIGHT (else the "Copyright" line of the project's LICENSE and
# the licence's name, its first line).
#
# CONSOLE_EXERCISE_PRODUCT, if set, names the product the exercises belong to
# (the version resource's product name, the web pages' install folder under
# share/); else the project's name.

# Run as a script (cmake -P) by a Windows build's rules, the step named by
# CONSOLE_EXERCISE_STEP; ends here.
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  # Empty lines are list items too (a script has no project's policies).
  cmake_policy(VERSION 3.18)
  # The page PAGE as plain text for a Windows user: the page's own Windows
  # wording (register windows), no hyphenation; lines end in LF here.
  function(_console_page_text out)
    execute_process(
      COMMAND ${GROFF} -man -Tutf8 -P-c -P-b -P-u -rwindows=1 -rHY=0 ${PAGE}
      OUTPUT_VARIABLE text
      COMMAND_ERROR_IS_FATAL ANY)
    set(${out} "${text}" PARENT_SCOPE)
  endfunction()
  if(CONSOLE_EXERCISE_STEP STREQUAL "manual_text")
    _console_page_text(text)
    string(REPLACE "\n" "\r\n" text "${text}")
    file(WRITE ${TEXT} "${text}")
  elseif(CONSOLE_EXERCISE_STEP STREQUAL "version_resource")
    # FIELDS gives the resource's values; a description left empty is the
    # page's summary, the text under its NAME heading.
    include(${FIELDS})
    if(description STREQUAL "" AND PAGE)
      _console_page_text(text)
      # A semicolon of the text is kept from splitting the list of lines.
      string(ASCII 31 unit_separator)
      string(REPLACE ";" "${unit_separator}" text "${text}")
      string(REPLACE "\n" ";" lines "${text}")
      list(FIND lines "NAME" heading)
      if(heading GREATER_EQUAL 0)
        math(EXPR first "${heading} + 1")
        list(SUBLIST lines ${first} -1 lines)
        foreach(line IN LISTS lines)
          string(STRIP "${line}" line)
          if(line STREQUAL "")
            break()
          endif()
          string(APPEND description " ${line}")
        endforeach()
        string(REGEX REPLACE "^ [^ ]+ - " "" description "${description}")
        string(STRIP "${description}" description)
        string(REPLACE "${unit_separator}" ";" description "${description}")
      endif()
    endif()
    if(description STREQUAL "")
      set(description "${original_name}")
    endif()
    # A resource string's quote is doubled, its backslash escaped.
    foreach(field description copyright product file_version product_version)
      string(REPLACE "\\" "\\\\" ${field} "${${field}}")
      string(REPLACE "\"" "\"\"" ${field} "${${field}}")
    endforeach()
    set(copyright_value)
    if(NOT copyright STREQUAL "")
      set(copyright_value "      VALUE \"LegalCopyright\", \"${copyright}\"\n")
    endif()
    file(CONFIGURE OUTPUT ${OUTPUT} @ONLY CONTENT [[
// Written by console_add_exercise: the version resource of @original_name@.
#pragma code_page(65001)
#include <winver.h>

VS_VERSION_INFO VERSIONINFO
FILEVERSION @file_version_numbers@
PRODUCTVERSION @product_version_numbers@
FILEFLAGSMASK VS_FFI_FILEFLAGSMASK
FILEFLAGS 0
FILEOS VOS_NT_WINDOWS32
FILETYPE VFT_APP
FILESUBTYPE VFT2_UNKNOWN
BEGIN
  BLOCK "StringFileInfo"
  BEGIN
    BLOCK "040904B0"
    BEGIN
      VALUE "FileDescription", "@description@"
      VALUE "FileVersion", "@file_version@"
      VALUE "InternalName", "@internal_name@"
@copyright_value@      VALUE "OriginalFilename", "@original_name@"
      VALUE "ProductName", "@product@"
      VALUE "ProductVersion", "@product_version@"
    END
  END
  BLOCK "VarFileInfo"
  BEGIN
    VALUE "Translation", 0x409, 1200
  END
END
]])
  else()
    message(FATAL_ERROR "ConsoleExercise.cmake: no step \"${CONSOLE_EXERCISE_STEP}\"")
  endif()
  return()
endif()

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
# man/manN on POSIX; on Windows as plain text, by groff, into doc/ beside the
# program, where its --help points.
function(_console_exercise_manual name page)
  get_filename_component(page_file ${page} NAME)
  string(REGEX MATCH "[^.]+$" section "${page_file}")
  if(WIN32)
    find_program(CONSOLE_GROFF_EXECUTABLE groff NO_CMAKE_FIND_ROOT_PATH)
    if(NOT CONSOLE_GROFF_EXECUTABLE)
      message(WARNING "console_add_exercise(${name}): no groff to make the text of ${page_file}; "
        "the page is installed into doc/ as it is.")
      install(FILES ${page} DESTINATION doc)
      return()
    endif()
    get_filename_component(page_name ${page} NAME_WE)
    set(text ${CMAKE_CURRENT_BINARY_DIR}/${page_name}.txt)
    add_custom_command(
      OUTPUT ${text}
      COMMAND ${CMAKE_COMMAND} -DCONSOLE_EXERCISE_STEP=manual_text
        -DGROFF=${CONSOLE_GROFF_EXECUTABLE} -DPAGE=${page} -DTEXT=${text}
        -P ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
      DEPENDS ${page} ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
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

# A version as the four numbers of a version resource, "1,0,0,0".
# The product the exercises belong to.
function(_console_exercise_product out)
  if(CONSOLE_EXERCISE_PRODUCT)
    set(${out} "${CONSOLE_EXERCISE_PRODUCT}" PARENT_SCOPE)
  else()
    set(${out} "${PROJECT_NAME}" PARENT_SCOPE)
  endif()
endfunction()

function(_console_version_numbers out version)
  string(REGEX MATCH "^[0-9]+(\\.[0-9]+)*" numbers "${version}")
  string(REPLACE "." ";" numbers "${numbers}")
  list(APPEND numbers 0 0 0 0)
  list(SUBLIST numbers 0 4 numbers)
  list(JOIN numbers "," numbers)
  set(${out} ${numbers} PARENT_SCOPE)
endfunction()

# The copyright of the project's LICENSE, its licence named: "Copyright (c)
# YEAR HOLDER, MIT License"; empty without the file or such a line.
function(_console_project_copyright out)
  set(copyright)
  set(licence_file ${PROJECT_SOURCE_DIR}/LICENSE)
  if(EXISTS ${licence_file})
    file(STRINGS ${licence_file} lines LIMIT_COUNT 40)
    list(FILTER lines INCLUDE REGEX "^Copyright ")
    if(lines)
      list(GET lines 0 copyright)
      file(STRINGS ${licence_file} title LIMIT_COUNT 1)
      if(title MATCHES "Licen[cs]e$")
        string(APPEND copyright ", ${title}")
      endif()
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${licence_file})
    endif()
  endif()
  set(${out} "${copyright}" PARENT_SCOPE)
endfunction()

# The Windows version resource of the exercise: NAME.rc, written at build
# time (the page's summary comes from groff) and compiled into the .exe.
function(_console_exercise_version_resource name version usage manual description copyright)
  get_property(languages GLOBAL PROPERTY ENABLED_LANGUAGES)
  if(NOT "RC" IN_LIST languages)
    message(STATUS "console_add_exercise(${name}): no resource compiler, no version resource")
    return()
  endif()
  set(page)
  if(description STREQUAL "" AND manual)
    find_program(CONSOLE_GROFF_EXECUTABLE groff NO_CMAKE_FIND_ROOT_PATH)
    if(CONSOLE_GROFF_EXECUTABLE)
      set(page ${manual})
    endif()
  endif()
  if(description STREQUAL "" AND NOT page)
    string(REGEX MATCH "^[^\n]*" description "${usage}")
  endif()
  set(file_version "${version}")
  set(product_version "${PROJECT_VERSION}")
  if(product_version STREQUAL "")
    set(product_version "${version}")
  endif()
  _console_exercise_product(product)
  set(internal_name "${name}")
  set(original_name "${name}${CMAKE_EXECUTABLE_SUFFIX}")
  _console_version_numbers(file_version_numbers "${version}")
  _console_version_numbers(product_version_numbers "${product_version}")
  set(content "# Written by console_add_exercise: ${name}'s version resource.\n")
  foreach(field description copyright file_version product_version product internal_name
      original_name file_version_numbers product_version_numbers)
    string(APPEND content "set(${field} [==[${${field}}]==])\n")
  endforeach()
  # Rewritten only when changed, so a new configure step does not relink.
  set(fields ${CMAKE_CURRENT_BINARY_DIR}/${name}_version_resource.cmake)
  file(CONFIGURE OUTPUT ${fields} CONTENT "@content@" @ONLY)
  set(resource ${CMAKE_CURRENT_BINARY_DIR}/${name}_version.rc)
  add_custom_command(
    OUTPUT ${resource}
    COMMAND ${CMAKE_COMMAND} -DCONSOLE_EXERCISE_STEP=version_resource -DFIELDS=${fields}
      -DGROFF=${CONSOLE_GROFF_EXECUTABLE} -DPAGE=${page} -DOUTPUT=${resource}
      -P ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
    DEPENDS ${fields} ${page} ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
    VERBATIM)
  target_sources(${name} PRIVATE ${resource})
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
    _console_exercise_product(product)
    install(FILES ${copies} DESTINATION ${CMAKE_INSTALL_DATADIR}/${product}/web)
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
    # The page starts main itself (ccall, which waits out its key waits), to
    # learn how it returned; main's arguments go on the module's stack.
    -sEXPORTED_RUNTIME_METHODS=ccall,stackAlloc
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
  # The page's own text about the exercise, for a web user, where the folder
  # CONSOLE_EXERCISE_PAGE_TEXTS holds one (NAME.html); else made from --help.
  set(page_text)
  if(CONSOLE_EXERCISE_PAGE_TEXTS AND EXISTS ${CONSOLE_EXERCISE_PAGE_TEXTS}/${name}.html)
    set(page_text ${CONSOLE_EXERCISE_PAGE_TEXTS}/${name}.html)
  endif()
  set(text_option)
  if(page_text)
    set(text_option --text ${page_text})
  endif()
  add_custom_command(
    OUTPUT ${directory}/${name}.html
    COMMAND ${node} ${assets}/make_pages.cjs page ${directory} ${assets} ${name} ${index_link}
      ${text_option}
    DEPENDS ${name} ${assets}/make_pages.cjs ${assets}/program.html.in ${assets_target} ${page_text}
    VERBATIM)
  add_custom_target(${name}_page ALL DEPENDS ${directory}/${name}.html)
  _console_exercise_product(product)
  install(FILES ${directory}/${name}.html ${directory}/${name}.js ${directory}/${name}.wasm
    DESTINATION ${CMAKE_INSTALL_DATADIR}/${product}/web)
endfunction()

function(console_add_exercise name)
  cmake_parse_arguments(PARSE_ARGV 1 exercise "" "VERSION;USAGE;MANUAL;DESCRIPTION;COPYRIGHT"
    "SOURCES")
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
  set(program_destination ${CMAKE_INSTALL_BINDIR})
  if(WIN32)
    # What Explorer's Details tab shows of the .exe.
    if(NOT DEFINED exercise_COPYRIGHT)
      _console_project_copyright(exercise_COPYRIGHT)
    endif()
    _console_exercise_version_resource(${name} "${exercise_VERSION}" "${exercise_USAGE}"
      "${exercise_MANUAL}" "${exercise_DESCRIPTION}" "${exercise_COPYRIGHT}")
    # The program at the top of its folder, its page's text in doc\ beside
    # it, where its --help says it is.
    set(program_destination .)
  endif()
  install(TARGETS ${name} RUNTIME DESTINATION ${program_destination})
  if(exercise_MANUAL)
    _console_exercise_manual(${name} ${exercise_MANUAL})
  endif()
endfunction()
