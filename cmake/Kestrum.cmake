# Helpers shared by every folder.

# The project's public headers (#include "kestrum/..."), for every target.
include_directories(${PROJECT_SOURCE_DIR}/include)

# kestrum_library(<name> <sources...>): a static library of one subsystem folder.
function(kestrum_library name)
  add_library(${name} STATIC ${ARGN})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()

# kestrum_test(<name> SOURCES ... LIBS ... [QT] [ENV k=v ...])
# One GoogleTest executable registered as one ctest test. Every test gets its own
# temporary folder, settings folder and silent STXXL through the shared test main.
function(kestrum_test name)
  cmake_parse_arguments(T "QT" "" "SOURCES;LIBS;ENV;LABELS" ${ARGN})
  if(T_QT AND NOT KESTRUM_WITH_QT)
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} kestrum_test_main GTest::gtest GTest::gmock)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME ${name} COMMAND ${name})
  set(env "QT_QPA_PLATFORM=offscreen" "STXXLLOGFILE=/dev/null" "STXXLERRLOGFILE=/dev/null"
          "KESTRUM_BIN_DIR=${KESTRUM_BIN_DIR}" "KESTRUM_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
          "KESTRUM_BUILD_DIR=${CMAKE_BINARY_DIR}" ${T_ENV})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" TIMEOUT 900)
  if(T_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
  endif()
endfunction()

# kestrum_shared_export(<target>): exports are extern "C" with default visibility,
# everything else stays hidden.
function(kestrum_hidden_symbols target)
  set_target_properties(${target} PROPERTIES
    C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_link_options(${target} PRIVATE -Wl,--exclude-libs,ALL)
endfunction()
