# Build helpers shared by every folder.
#
# Sources are picked up by glob so that adding a file needs no edit of a
# shared CMakeLists.txt; a sub-folder with its own CMakeLists.txt is a target
# of its own and is added by quorix_add_children().

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_C_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
endif()

if(QUORIX_SANITIZER STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(QUORIX_SANITIZER STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT QUORIX_SANITIZER STREQUAL "")
  message(FATAL_ERROR "QUORIX_SANITIZER must be empty, address or thread")
endif()

function(quorix_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(QUORIX_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# quorix_library(<name> [SHARED] [DIR <dir>] [RECURSE] [DEPS <targets>...])
# A library from every *.cpp of DIR (default: the current folder). Headers are
# included by their path from the repository root ("foundation/IniFile.h").
function(quorix_library name)
  cmake_parse_arguments(ARG "SHARED;RECURSE" "DIR" "DEPS;PRIVATE_DEPS" ${ARGN})
  if(NOT ARG_DIR)
    set(ARG_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  if(ARG_RECURSE)
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp ${ARG_DIR}/*.c)
  else()
    file(GLOB srcs CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp ${ARG_DIR}/*.c)
  endif()
  if(ARG_SHARED)
    add_library(${name} SHARED ${srcs})
  elseif(srcs)
    add_library(${name} STATIC ${srcs})
  else()
    add_library(${name} INTERFACE)
  endif()
  get_target_property(type ${name} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS} Threads::Threads)
  else()
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} Threads::Threads PRIVATE ${ARG_PRIVATE_DEPS})
    quorix_warnings(${name})
  endif()
endfunction()

# Adds every direct sub-folder that has a CMakeLists.txt of its own.
function(quorix_add_children)
  file(GLOB children LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(child ${children})
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# What the sanitizer presets build (CMakePresets.json): the test programs of
# label "core", which their test runs select, with what those need; not the
# X11 tests, tools and programs no sanitizer run starts.
add_custom_target(quorix_core_tests)

# A test source is mostly headers (GoogleTest's, Qt's, the fixtures') and
# the code GoogleTest's macros expand to; compiled in batches, the headers are
# parsed and their templates instantiated once per batch instead of once per
# source, which makes the test programs about three times cheaper to build.
# Sources of one program then share a translation unit: two of them may not
# define the same name, not even in an unnamed namespace. Off by default, so
# an edit recompiles one source, not its batch.
function(quorix_test_batches target)
  if(QUORIX_UNITY_TESTS)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  endif()
endfunction()

# quorix_gtests(<program> [TIMEOUT <seconds>] [PRETTY_VALUES] [EACH_CASE] [PROPERTIES <properties>...])
# Registers a GoogleTest program with CTest. By default each case is an entry
# of its own (found by running the program with --gtest_list_tests after it
# is built): a failure names its case, a case runs alone with -R, and a case
# that hangs is stopped after TIMEOUT (default 120 s).
# With QUORIX_TEST_SHARDS=<n> (the CI sets it) the program is n entries
# instead, "<program>:<i>", each running its share of the cases in one
# process (GoogleTest's sharding). Each start of a sanitized program costs a
# tenth of a second of CPU and more (the sanitizer's memory maps, the leak
# check at the end); for the 1600 headless cases that was most of what the
# sanitizer test runs took. A skipped case shows in its share's output only.
# EACH_CASE keeps an entry per case for a program whose cases need a process
# each (they share a display with other programs' X11 cases).
function(quorix_gtests program)
  cmake_parse_arguments(ARG "PRETTY_VALUES;EACH_CASE" "TIMEOUT" "PROPERTIES" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  if(QUORIX_TEST_SHARDS GREATER 0 AND NOT ARG_EACH_CASE)
    math(EXPR last "${QUORIX_TEST_SHARDS} - 1")
    foreach(shard RANGE ${last})
      add_test(NAME ${program}:${shard} COMMAND ${program})
      set_tests_properties(${program}:${shard} PROPERTIES ${ARG_PROPERTIES} TIMEOUT 1800)
      set_property(TEST ${program}:${shard} APPEND PROPERTY ENVIRONMENT
                   GTEST_TOTAL_SHARDS=${QUORIX_TEST_SHARDS} GTEST_SHARD_INDEX=${shard})
    endforeach()
  else()
    set(pretty NO_PRETTY_VALUES)
    if(ARG_PRETTY_VALUES)
      set(pretty "")
    endif()
    gtest_discover_tests(${program} DISCOVERY_TIMEOUT 60 ${pretty} PROPERTIES ${ARG_PROPERTIES} TIMEOUT ${ARG_TIMEOUT})
  endif()
endfunction()

# quorix_tests(<name> [DIR <dir>] [EACH_CASE] [LABELS <labels>...] [DEPS <targets>...])
# One GoogleTest binary from every *_test.cpp of DIR; each test becomes a
# CTest entry carrying LABELS (the CI selects sanitizer runs by label "core").
function(quorix_tests name)
  cmake_parse_arguments(ARG "EACH_CASE" "DIR" "LABELS;DEPS" ${ARGN})
  if(NOT ARG_DIR)
    set(ARG_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${ARG_DIR}/*_test.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  target_compile_definitions(${name} PRIVATE QUORIX_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                                             QUORIX_BINARY_DIR="${PROJECT_BINARY_DIR}")
  quorix_warnings(${name})
  quorix_test_batches(${name})
  if("core" IN_LIST ARG_LABELS)
    add_dependencies(quorix_core_tests ${name})
  endif()
  set(each_case "")
  if(ARG_EACH_CASE)
    set(each_case EACH_CASE)
  endif()
  quorix_gtests(${name} ${each_case} PROPERTIES LABELS "${ARG_LABELS}")
endfunction()
