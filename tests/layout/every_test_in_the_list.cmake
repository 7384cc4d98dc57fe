# Every test source under TESTS (a *_test.cpp) is one the list declares
# (IN_THE_LIST: their paths, one a line, as written by console_test.cmake), and
# every source the list declares is there.
cmake_minimum_required(VERSION 3.25)
file(GLOB_RECURSE found RELATIVE ${TESTS} ${TESTS}/*_test.cpp)
file(STRINGS ${IN_THE_LIST} in_the_list)
foreach(source ${found})
  if(NOT source IN_LIST in_the_list)
    message(SEND_ERROR "${source} is in no console_test() of tests/test_list.cmake")
  endif()
endforeach()
foreach(source ${in_the_list})
  if(NOT EXISTS ${TESTS}/${source})
    message(SEND_ERROR "tests/test_list.cmake names ${source}, which is not there")
  endif()
endforeach()
list(LENGTH found count)
message(STATUS "${count} test sources, each in the list")
