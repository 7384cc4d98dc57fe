# How a test of the list (test_list.cmake) is made on the platform of this
# build: posix, windows or web. Included by tests/CMakeLists.txt and by
# web/CMakeLists.txt, after the platform's own set-up has made what the
# recipes link (the harnesses, the models, GoogleTest).
set(console_tests_dir ${CMAKE_CURRENT_LIST_DIR})
if(WIN32)
  set(console_test_platform windows)
elseif(EMSCRIPTEN)
  set(console_test_platform web)
else()
  set(console_test_platform posix)
endif()
set(console_test_platforms posix windows web)

# The test sources of the list, written out for the check that no test file
# under tests/ is missing from it (layout/every_test_in_the_list.cmake).
set(console_sources_in_the_list_file ${PROJECT_BINARY_DIR}/test_sources_in_the_list.txt)
file(WRITE ${console_sources_in_the_list_file} "")

# A test left out of this platform's run shows as skipped, with the reason.
function(console_skipped_test name why)
  add_test(NAME Skipped.${name} COMMAND sh -c "echo \"$0\"; exit 77" "${why}")
  set_tests_properties(Skipped.${name} PROPERTIES SKIP_RETURN_CODE 77)
endfunction()

# console_test(NAME KIND SOURCES file... ON platform...
#   [NOT_ON_POSIX why] [NOT_ON_WINDOWS why] [NOT_ON_WEB why] [ONLY_IF variable why]
#   [LIBRARIES target...] [DEFINITIONS definition...] [DEPENDS target...]
#   [BORROWS layer file...] [SERIAL] [FOLDER folder] [TEST name] [WEB_TEST name]
#   [ARGUMENTS argument...])
# KIND is UNIT (GoogleTest over the layer, the scripted terminal and the
# exact models), ARITHMETIC (GoogleTest over the layer alone), END_TO_END
# (GoogleTest driving our programs in a real pseudo-terminal), CHECK (a
# program judged by its exit code, needing no test library, so it runs on
# every target) or OWN (made by FOLDER's CMakeLists.txt, whose other tests
# come with it). Every platform is either in ON or named by NOT_ON_ with why.
function(console_test name kind)
  cmake_parse_arguments(PARSE_ARGV 2 test "SERIAL"
    "NOT_ON_POSIX;NOT_ON_WINDOWS;NOT_ON_WEB;FOLDER;TEST;WEB_TEST"
    "SOURCES;ON;ONLY_IF;LIBRARIES;DEFINITIONS;DEPENDS;BORROWS;ARGUMENTS")
  console_test_check_declaration()
  foreach(source ${test_SOURCES})
    file(APPEND ${console_sources_in_the_list_file} "${source}\n")
  endforeach()
  # Only the checks are built for a suite without the test library.
  if(NOT BUILD_TESTING AND NOT kind STREQUAL "CHECK")
    return()
  endif()
  console_test_left_out(why)
  if(why)
    console_skipped_test(${name} "${why}")
  else()
    console_test_make()
  endif()
endfunction()

# The helpers below read console_test's name, kind and parsed test_ arguments.

# A declaration is refused unless it names each platform, ON or NOT_ON_.
function(console_test_check_declaration)
  if(test_UNPARSED_ARGUMENTS OR NOT kind MATCHES "^(UNIT|ARITHMETIC|END_TO_END|CHECK|OWN)$")
    message(FATAL_ERROR "console_test(${name}): unknown ${kind} ${test_UNPARSED_ARGUMENTS}")
  endif()
  foreach(platform ${console_test_platforms})
    string(TOUPPER ${platform} upper)
    set(runs NO)
    if(platform IN_LIST test_ON)
      set(runs YES)
    endif()
    set(left_out NO)
    if(test_NOT_ON_${upper})
      set(left_out YES)
    endif()
    if(runs STREQUAL left_out)
      message(FATAL_ERROR
        "console_test(${name}): ${platform} must be either in ON or given NOT_ON_${upper} why")
    endif()
  endforeach()
endfunction()

# Why the test does not run in this build: this platform's NOT_ON_, or the
# reason of an ONLY_IF whose variable is false; empty when it runs.
function(console_test_left_out result)
  string(TOUPPER ${console_test_platform} upper)
  set(why "${test_NOT_ON_${upper}}")
  if(NOT why AND test_ONLY_IF)
    list(POP_FRONT test_ONLY_IF condition)
    if(NOT ${condition})
      set(why "${test_ONLY_IF}")
    endif()
  endif()
  set(${result} "${why}" PARENT_SCOPE)
endfunction()

# The test made by its kind's recipe on this platform.
function(console_test_make)
  list(TRANSFORM test_SOURCES PREPEND ${console_tests_dir}/)
  # A layer file that this platform's layer leaves out is compiled in.
  get_target_property(layer_sources console SOURCES)
  foreach(borrowed ${test_BORROWS})
    string(REGEX REPLACE "^console/" "" in_layer ${borrowed})
    if(NOT in_layer IN_LIST layer_sources)
      list(APPEND test_SOURCES ${PROJECT_SOURCE_DIR}/${borrowed})
    endif()
  endforeach()

  if(kind STREQUAL "OWN")
    console_test_folder(${test_FOLDER})
    return()
  elseif(kind STREQUAL "CHECK")
    console_check(${name} "${test_TEST}" "${test_WEB_TEST}" "${test_SOURCES}"
      "${test_LIBRARIES}" "${test_ARGUMENTS}")
    return()
  endif()
  if(console_test_platform STREQUAL "windows")
    if(kind STREQUAL "END_TO_END")
      message(FATAL_ERROR "console_test(${name}): a Windows end-to-end test is OWN, built for the host")
    endif()
    add_windows_unit_test(${name} ${test_SOURCES})
  elseif(kind STREQUAL "UNIT")
    add_unit_test(${name} ${test_SOURCES})
  elseif(kind STREQUAL "ARITHMETIC")
    add_arithmetic_test(${name} ${test_SOURCES})
  else()
    set(serial)
    if(test_SERIAL)
      set(serial SERIAL)
    endif()
    add_end_to_end_test(${name} ${serial} ${test_SOURCES})
  endif()
  target_link_libraries(${name} PRIVATE ${test_LIBRARIES})
  target_compile_definitions(${name} PRIVATE ${test_DEFINITIONS})
  if(test_DEPENDS)
    add_dependencies(${name} ${test_DEPENDS})
  endif()
endfunction()

# A folder whose CMakeLists.txt makes its own tests, added once.
function(console_test_folder folder)
  get_property(added GLOBAL PROPERTY console_test_folders)
  if(NOT folder IN_LIST added)
    set_property(GLOBAL APPEND PROPERTY console_test_folders ${folder})
    add_subdirectory(${console_tests_dir}/${folder} ${PROJECT_BINARY_DIR}/tests/${folder})
  endif()
endfunction()

# A check program, run under node on the web build.
function(console_check name test web_test sources libraries arguments)
  if(console_test_platform STREQUAL "web")
    set(name ${name}_node)
    set(test ${web_test})
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE console_internal ${libraries})
  if(console_test_platform STREQUAL "web")
    target_link_options(${name} PRIVATE -sENVIRONMENT=node)
  endif()
  add_test(NAME ${test} COMMAND ${name} ${arguments})
endfunction()
