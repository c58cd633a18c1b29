# zel_test(NAME SOURCES a.cpp b.cpp LIBS lib1 lib2)
# One GoogleTest program; every test case runs as its own ctest entry, in its own process,
# with its own platform home (see tests/support/temp_home.h) and the offscreen Qt platform.
function(zel_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  if(ZEL_FUZZ)
    # The fuzz build only needs the fuzz targets; test programs stay defined (other lists
    # refer to them) but are not built.
    add_executable(${name} EXCLUDE_FROM_ALL ${T_SOURCES})
  else()
    add_executable(${name} ${T_SOURCES})
  endif()
  # gtest_main is only pulled in when the test brings no main() of its own.
  target_link_libraries(${name} PRIVATE zel_test_support ${T_LIBS} GTest::gmock GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    ZEL_SOURCE_DIR="${CMAKE_SOURCE_DIR}" ZEL_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  if(ZEL_FUZZ)
    return()
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ZEL_BIN_DIR=${CMAKE_BINARY_DIR}/bin"
               TIMEOUT 300)
endfunction()

# zel_fuzzer(NAME SOURCES a.cpp LIBS lib1): a libFuzzer target, built only with ZEL_FUZZ.
function(zel_fuzzer name)
  if(NOT ZEL_FUZZ)
    return()
  endif()
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  add_dependencies(zel_fuzzers ${name})
endfunction()
