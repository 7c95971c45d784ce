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
# Unity builds: much of a file's compile time (most of a test's) goes to the headers it shares
# with its neighbours, so every target defined after this point compiles its sources a few at a
# time as one translation unit. At eight a compiler peaks at about 1.1 GB (a lone file at 0.7).
# A file with its own compile definitions or options is compiled alone.
set(LASTLINE_UNITY_BATCH 8 CACHE STRING "Sources per unity translation unit")
if(LASTLINE_UNITY_BUILD)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE ${LASTLINE_UNITY_BATCH})
  # An anonymous-namespace type used by a struct of the same file is fine; GCC warns about it
  # once the file is included into a unity source, as it would in a header.
  if(CMAKE_CXX_COMPILER_ID STREQUAL GNU)
    target_compile_options(lastline_options INTERFACE $<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
  endif()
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

# lastline_tests(<room> [SHARDS n] [DEPS ...]) : tests/<room>/*.cpp as test_<room>, registered
# with CTest; with SHARDS as n tests <room>_1 .. <room>_n, each running its share of the cases
# (GoogleTest's sharding), so one long room does not hold up a parallel run on its own.
function(lastline_tests room)
  cmake_parse_arguments(R "" "SHARDS" "DEPS" ${ARGN})
  string(REPLACE "/" "_" name ${room})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${room}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  if(LASTLINE_WEB)
    foreach(dep ${R_DEPS})
      if(NOT TARGET ${dep})
        message(STATUS "tests/${room} not built for node: ${dep} is not part of the browser edition")
        return()
      endif()
    endforeach()
  endif()
  add_executable(test_${name} ${srcs})
  target_link_libraries(test_${name} PRIVATE ${R_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  set(args "")
  if(LASTLINE_WEB)
    lastline_node_test(test_${name} ${name} args)
  endif()
  set(env "LASTLINE_BUILD_DIR=${CMAKE_BINARY_DIR};LASTLINE_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
  if(NOT R_SHARDS OR LASTLINE_WEB)
    add_test(NAME ${name} COMMAND test_${name} ${args} WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}")
    return()
  endif()
  math(EXPR last "${R_SHARDS} - 1")
  foreach(i RANGE ${last})
    math(EXPR n "${i} + 1")
    add_test(NAME ${name}_${n} COMMAND test_${name} ${args} WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    set_tests_properties(${name}_${n} PROPERTIES
      ENVIRONMENT "${env};GTEST_TOTAL_SHARDS=${R_SHARDS};GTEST_SHARD_INDEX=${i}")
  endforeach()
endfunction()

# A room's tests as wasm under node (LASTLINE_WEB): the host's files through NODERAWFS (the
# tests read the source tree and make temporary folders), the host's environment, and the
# tests that need what node's wasm has not (tests/web/node-skips.txt, each with its reason)
# filtered out into `out_args`.
function(lastline_node_test target room out_args)
  target_link_options(${target} PRIVATE -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1
    "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/tests/web/node-env.js")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/tests/web/node-env.js)
  file(STRINGS ${CMAKE_SOURCE_DIR}/tests/web/node-skips.txt lines)
  set(skips "")
  foreach(line ${lines})
    if(line MATCHES "^${room}[ \t]+([^ \t]+)")
      list(APPEND skips ${CMAKE_MATCH_1})
    endif()
  endforeach()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/web/node-skips.txt)
  if(skips)
    list(JOIN skips ":" filter)
    set(${out_args} "--gtest_filter=-${filter}" PARENT_SCOPE)
  endif()
endfunction()

# lastline_module(<name> SOURCES ... LIBS ...) : liblastline_<name>.so, a backend module that the
# game opens on first use (platform/backends/modules/Modules.h). It is built into the build's
# lib/games/lastline, where the game in app/ finds it as ../lib/games/lastline, and installed to
# the same place relative to the game. Its calls into the engine resolve against the game binary,
# which exports its symbols (ENABLE_EXPORTS); everything else in it stays hidden.
set(LASTLINE_MODULE_SUBDIR lib/games/lastline)
function(lastline_module name)
  cmake_parse_arguments(M "" "" "SOURCES;LIBS" ${ARGN})
  add_library(lastline_${name} MODULE ${M_SOURCES})
  target_include_directories(lastline_${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(lastline_${name} PRIVATE lastline_options nlohmann_json::nlohmann_json fmt::fmt ${M_LIBS})
  set_target_properties(lastline_${name} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/${LASTLINE_MODULE_SUBDIR}
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  set_property(GLOBAL APPEND PROPERTY LASTLINE_MODULES lastline_${name})
endfunction()
