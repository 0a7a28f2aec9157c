# Shared build settings and the helpers every folder uses:
#   klv_library(<name> SOURCES ... [DEPS ...])   a static library (an interface library
#                                                while it has no sources yet)
#   klv_tests(<name> SOURCES ... [DEPS ...])     a GoogleTest program, one CTest test
#                                                (KLV_TEST_EACH: one per test)
#   klv_folder_include_dir(<out-var>)            the include folder that exposes the current
#                                                top-level folder alone (see below)

set(KLV_WARNINGS -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)

# Warnings are errors where the tree is known to build without any: g++ in RelWithDebInfo,
# the default build and CI's. Other build types (the sanitizer build is Debug and
# instrumented) and the fuzz build (clang) warn differently and keep warnings as warnings;
# -DKLV_WERROR=OFF turns it off anywhere (a newer compiler with new warnings).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_BUILD_TYPE STREQUAL "RelWithDebInfo"
   AND NOT KLV_SANITIZE AND NOT KLV_FUZZ)
  set(klv_werror_default ON)
else()
  set(klv_werror_default OFF)
endif()
option(KLV_WERROR "Treat compiler warnings as errors" ${klv_werror_default})
if(KLV_WERROR)
  # A precompiled header that does not fit is a slower build, not a broken one.
  list(APPEND KLV_WARNINGS -Werror -Wno-error=invalid-pch)
endif()

# Objects must not depend on the folder the tree was cloned into, so that ccache hits
# across clones (with base_dir and hash_dir = false, which ./test sets): absolute paths
# leave __FILE__ and the debug information. Paths the tests need come from one
# generated source (klv_test_paths below), never from a -D on every test. Debug
# information names sources relative to the tree: run the debugger from the source root
# (or give it "directory <root>").
add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=)

# lld links the thirty-odd test programs several times faster than the default linker
# (each links whole libraries with their debug information, and links are never cached).
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld KLV_HAVE_LLD)
if(KLV_HAVE_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# clang checks the lock annotations of platform/ThreadSafety.h.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  list(APPEND KLV_WARNINGS -Wthread-safety)
endif()

if(KLV_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(KLV_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# Each top-level folder F is visible as "F/Header.h" through its own include folder,
# ${PROJECT_BINARY_DIR}/include/F, which holds a single link F -> the sources of F. A
# library exports only that folder, so a source sees its own folder and the folders of
# the libraries it links, and an include that points up or sideways does not compile.
function(klv_folder_include_dir out)
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(REGEX REPLACE "/.*" "" top "${rel}")
  set(dir ${PROJECT_BINARY_DIR}/include/${top})
  if(NOT IS_SYMLINK ${dir}/${top})
    file(MAKE_DIRECTORY ${dir})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${top} ${dir}/${top} SYMBOLIC)
  endif()
  set(${out} ${dir} PARENT_SCOPE)
endfunction()

function(klv_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  klv_folder_include_dir(include_dir)
  if(NOT ARG_SOURCES)
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${include_dir})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${include_dir})
  target_compile_options(${name} PRIVATE ${KLV_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  klv_use_pch(${name} klv_lib_pch)
  klv_use_unity(${name})
endfunction()

# Test programs, the painter gallery and fuzz replays are compiled for a quick build and
# a usable debugger (-Og: a sixth faster to compile than -O1 on the test sources, a third
# faster than -O2); the libraries they test keep the build type's optimisation, so the
# tests run about as fast. Benchmarks keep it too. Their debug information is line tables
# only (-g1: a fifth less compile time for a GoogleTest source, smaller links).
set(KLV_TEST_OPTIMIZE $<$<CONFIG:RelWithDebInfo,Release,MinSizeRel>:-Og> $<$<CONFIG:RelWithDebInfo>:-g1>)
# The libraries and benchmarks too carry line tables only in RelWithDebInfo (full debug
# information made a library source compile 40% longer, the largest single cost of a cold
# build): profilers, backtraces and breakpoints by line work; for variables and types,
# debug a Debug build (./test --sanitize builds one in build-asan/).
add_compile_options($<$<CONFIG:RelWithDebInfo>:-g1>)

# Precompiled headers. Every test source includes GoogleTest (and most GoogleMock and the
# same standard headers): about 1.3 s of parsing per source, a third of the test programs'
# compile time; every library source parses much the same standard headers. Each kind is
# parsed once, into one precompiled header that all its targets reuse: the libraries'
# (klv_lib_pch) and the tests' (klv_test_paths, compiled exactly like the tests). Only
# headers from outside the tree go in, so no source can come to depend on what the header
# happens to include from ours. -DKLV_PCH=OFF compiles every source on its own (and the
# fuzz build, with its own compiler and options, always does).
option(KLV_PCH "Share precompiled headers (the standard library, GoogleTest) among the libraries and among the test programs" ON)
set(KLV_LIB_PCH_HEADERS
  <algorithm> <array> <atomic> <chrono> <climits> <cmath> <cstddef> <cstdint> <cstdio>
  <cstdlib> <cstring> <deque> <functional> <map> <memory> <mutex> <optional> <string>
  <string_view> <unordered_map> <vector>)
set(KLV_TEST_PCH_HEADERS
  <gtest/gtest.h> <gmock/gmock.h> ${KLV_LIB_PCH_HEADERS}
  <filesystem> <fstream> <random> <set> <sstream> <stdexcept> <thread> <unordered_set>
  <utility>)
# ccache caches sources compiled with a precompiled header only when told that the header
# may differ in its macros and time stamps (it hashes the header itself).
if(CCACHE_PROGRAM)
  set(sloppiness pch_defines,time_macros)
  if(DEFINED ENV{CCACHE_SLOPPINESS})
    set(sloppiness "$ENV{CCACHE_SLOPPINESS},${sloppiness}")
  endif()
  set(KLV_PCH_LAUNCHER ${CMAKE_COMMAND} -E env CCACHE_SLOPPINESS=${sloppiness} ${CCACHE_PROGRAM})
endif()
# klv_use_pch(<target> <owner> [HEADERS...]): <target> compiles with <owner>'s precompiled
# header; the owner itself (called with the HEADERS) makes it.
function(klv_use_pch target owner)
  if(NOT KLV_PCH OR KLV_FUZZ)
    return()
  endif()
  if(target STREQUAL owner)
    target_precompile_headers(${target} PRIVATE ${ARGN})
  else()
    target_precompile_headers(${target} REUSE_FROM ${owner})
  endif()
  if(KLV_PCH_LAUNCHER)
    set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER "${KLV_PCH_LAUNCHER}")
  endif()
  # A header that does not fit (other options) is a slow build, not a broken one: say so.
  target_compile_options(${target} PRIVATE -Winvalid-pch)
  if(owner STREQUAL "klv_test_paths" AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC forgets that macros read from a precompiled header come from a system header,
    # and warns of the dangling else GoogleTest's assertions guard against themselves.
    target_compile_options(${target} PRIVATE -Wno-dangling-else)
  endif()
endfunction()
if(KLV_PCH AND NOT KLV_FUZZ AND NOT TARGET klv_lib_pch)
  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/klv_lib_pch.cpp CONTENT
       "// Generated by cmake/Kelvora.cmake: carries the libraries' precompiled header.\n")
  add_library(klv_lib_pch OBJECT ${PROJECT_BINARY_DIR}/klv_lib_pch.cpp)
  target_compile_options(klv_lib_pch PRIVATE ${KLV_WARNINGS})
  klv_use_pch(klv_lib_pch klv_lib_pch ${KLV_LIB_PCH_HEADERS})
endif()

# Where the tests find the sources (testdata/) and where they may write: one generated
# source, so only it changes with the folder the tree lives in. It is compiled like the
# tests and holds their precompiled header.
if(NOT TARGET klv_test_paths AND NOT KLV_FUZZ)
  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/klv_test_paths.cpp CONTENT
"// Generated by cmake/Kelvora.cmake.
namespace klv::testing {
const char* SourceDir() { return \"${PROJECT_SOURCE_DIR}\"; }
const char* BinaryDir() { return \"${PROJECT_BINARY_DIR}\"; }
}  // namespace klv::testing
")
  add_library(klv_test_paths STATIC ${PROJECT_BINARY_DIR}/klv_test_paths.cpp)
  target_compile_options(klv_test_paths PRIVATE ${KLV_WARNINGS} ${KLV_TEST_OPTIMIZE})
  # The tests' compile definitions (GoogleTest's), so that the header fits them.
  target_link_libraries(klv_test_paths PRIVATE GTest::gtest GTest::gmock)
  klv_use_pch(klv_test_paths klv_test_paths ${KLV_TEST_PCH_HEADERS})
endif()

# Unity builds: a target's sources are compiled a few at a time as one source, so the
# headers they share (ours, past the precompiled ones) are parsed once per batch rather
# than once per source: the cold build that CI and a fresh clone pay is much shorter.
# Sources of one batch share one anonymous namespace and see each other's macros and
# using-directives, so a source that defines a helper under a name another source of its
# target also uses for something else, or includes the X11 headers (whose macros break
# later code), is compiled alone: klv_compile_alone(<sources>...). -DKLV_UNITY=OFF
# compiles every source alone. Our headers, parsed again by every batch, are most of a
# library batch's time: 32 sources of app/ compile in 46 s of processor time as one batch
# against 80 s as four batches of eight, so batches are sixteen sources; larger ones
# (-DKLV_UNITY_BATCH=32) build faster still but bring together sources that define the
# same file-local names (the build says which).
option(KLV_UNITY "Compile the sources of each target in batches (unity builds)" ON)
set(KLV_UNITY_BATCH 16 CACHE STRING "Sources per unity batch")
function(klv_use_unity target)
  if(KLV_UNITY AND NOT KLV_FUZZ)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${KLV_UNITY_BATCH})
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      # GCC warns of a type from an anonymous namespace used by a type outside it unless both
      # are in the file being compiled, which in a batch they no longer are.
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
endfunction()
function(klv_compile_alone)
  set_source_files_properties(${ARGN} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# Each test program is one CTest test that runs all its tests in one process (the
# failures are listed by name in its output). Starting a program costs a few tenths of a
# second here (sixty shared libraries mapped and relocated): started once per test, the
# four thousand unit tests spent most of their time starting, eight of ten minutes on two
# cores. -DKLV_TEST_EACH=ON makes every test a CTest test of its own, in its own process,
# for `ctest -R <test name>` and for telling a test that leaks state into the next.
option(KLV_TEST_EACH "One CTest test (and process) per GoogleTest test rather than per test program" OFF)

function(klv_tests name)
  if(KLV_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT ARG_SOURCES)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${KLV_WARNINGS} ${KLV_TEST_OPTIMIZE})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} klv_test_paths GTest::gtest GTest::gtest_main GTest::gmock)
  klv_use_pch(${name} klv_test_paths)
  klv_use_unity(${name})
  # Tests never draw on a real display; the end-to-end tests start their own Xvfb.
  if(KLV_TEST_EACH)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "KLV_BACKEND=headless" TIMEOUT 300)
  else()
    add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "KLV_BACKEND=headless" TIMEOUT 600)
  endif()
endfunction()
