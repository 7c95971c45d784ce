# Helpers: one library per room, one test executable per room.

add_library(lastline_options INTERFACE)
target_compile_options(lastline_options INTERFACE -Wall -Wextra)
# GCC 12 at -O3 reports overlaps that cannot happen inside libstdc++'s string concatenation
# (-Wrestrict, GCC bug 105329); the warning stays on everywhere else.
if(CMAKE_CXX_COMPILER_ID STREQUAL GNU AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(lastline_options INTERFACE $<$<CONFIG:Release>:-Wno-restrict>)
endif()
if(LASTLINE_WARNINGS_AS_ERRORS)
  target_compile_options(lastline_options INTERFACE -Werror)
endif()
if(LASTLINE_FUZZ)
  # Every room is instrumented for coverage; only the fuzz targets link libFuzzer's main.
  target_compile_options(lastline_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined
    -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(lastline_options INTERFACE -fsanitize=address,undefined)
endif()
if(LASTLINE_SANITIZE)
  target_compile_options(lastline_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(lastline_options INTERFACE -fsanitize=address,undefined)
endif()

# lastline_room(<target> <dir> [DEPS ...]) : a static library of the .cpp files in <dir>.
function(lastline_room target dir)
  cmake_parse_arguments(R "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  if(NOT srcs)
    message(STATUS "room ${dir} has no sources yet; ${target} skipped")
    return()
  endif()
  add_library(${target} STATIC ${srcs})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC lastline_options ${R_DEPS})
endfunction()

# lastline_tests(<room> [DEPS ...]) : tests/<room>/*.cpp as test_<room>, registered with CTest.
function(lastline_tests room)
  cmake_parse_arguments(R "" "" "DEPS" ${ARGN})
  string(REPLACE "/" "_" name ${room})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${room}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(test_${name} ${srcs})
  target_link_libraries(test_${name} PRIVATE ${R_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  add_test(NAME ${name} COMMAND test_${name} WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "LASTLINE_BUILD_DIR=${CMAKE_BINARY_DIR};LASTLINE_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
endfunction()
