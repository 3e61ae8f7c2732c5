# Helpers shared by every folder.

# Headers that cross a library boundary, for every target: #include "kestrum/...".
include_directories(${PROJECT_SOURCE_DIR}/include)

# The project's version, for the program (About, the title) and its package alike.
configure_file(${PROJECT_SOURCE_DIR}/cmake/kestrum_version.h.in ${CMAKE_BINARY_DIR}/generated/kestrum_version.h @ONLY)
include_directories(${CMAKE_BINARY_DIR}/generated)

# Where `cmake --install` puts the program's parts, relative to the prefix: the
# program finds its data, documents and configuration there when it runs from the program
# folder (dist/install.cmake installs by these; a build tree has everything
# beside the program instead).
set(KESTRUM_INSTALL_PROGRAM_DIR lib/kestrum)
set(KESTRUM_INSTALL_DATA_DIR share/kestrum)
set(KESTRUM_INSTALL_DOC_DIR share/doc/kestrum)
# The system's configuration of the program, under the configuration folder
# of the prefix (/etc for /usr, PREFIX/etc otherwise).
set(KESTRUM_INSTALL_CONFIG_SUBDIR kestrum)
configure_file(${PROJECT_SOURCE_DIR}/cmake/kestrum_layout.h.in ${CMAKE_BINARY_DIR}/generated/kestrum_layout.h @ONLY)

# kestrum_library(<name> <sources...>): a static library of one subsystem folder.
function(kestrum_library name)
  add_library(${name} STATIC ${ARGN})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()

# kestrum_test(<name> SOURCES ... LIBS ... [QT] [OWN_LOCALES] [COST s] [ENV k=v ...] [FILTERS f ...])
# One GoogleTest executable registered as one ctest test, or with FILTERS as one
# ctest test per GoogleTest filter (<name>_1, <name>_2, ...: they run side by side).
# Every test gets its own temporary folder, settings folder and silent STXXL
# through the shared test main. OWN_LOCALES: a Qt test that runs under the
# locales it sets itself, so CI does not run it once more under a German one.
# NO_PCH: a test built without the shared precompiled headers.
# COST: about the seconds the test takes in the sanitizer build; ctest starts
# the costly ones first where it has no times of an earlier run (a fresh
# clone), so none of them runs alone at the end.
function(kestrum_test name)
  cmake_parse_arguments(T "QT;OWN_LOCALES;NO_PCH" "COST" "SOURCES;LIBS;ENV;LABELS;FILTERS" ${ARGN})
  if(NOT KESTRUM_TESTS OR (T_QT AND NOT KESTRUM_WITH_QT))
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} kestrum_test_main GTest::gtest GTest::gmock)
  if(T_NO_PCH)
    # Built with flags of its own (a library's position-independent code):
    # clang takes no precompiled headers made with other flags.
  elseif(TARGET kestrum_test_qt_pch AND T_QT)
    target_precompile_headers(${name} REUSE_FROM kestrum_test_qt_pch)
  elseif(TARGET kestrum_test_pch)
    target_precompile_headers(${name} REUSE_FROM kestrum_test_pch)
  endif()
  # The moc file of a test includes what it needs (most are empty): loading the
  # precompiled headers would take it seconds.
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/mocs_compilation.cpp
                              TARGET_DIRECTORY ${name} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  set(tests "")
  if(T_FILTERS)
    set(i 0)
    foreach(filter IN LISTS T_FILTERS)
      math(EXPR i "${i} + 1")
      add_test(NAME ${name}_${i} COMMAND ${name} --gtest_filter=${filter})
      list(APPEND tests ${name}_${i})
    endforeach()
  else()
    add_test(NAME ${name} COMMAND ${name})
    set(tests ${name})
  endif()
  set(env "QT_QPA_PLATFORM=offscreen" "STXXLLOGFILE=/dev/null" "STXXLERRLOGFILE=/dev/null"
          "KESTRUM_BIN_DIR=${KESTRUM_BIN_DIR}" "KESTRUM_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
          "KESTRUM_BUILD_DIR=${CMAKE_BINARY_DIR}" ${T_ENV})
  set_tests_properties(${tests} PROPERTIES ENVIRONMENT "${env}" TIMEOUT 900)
  if(T_COST)
    set_tests_properties(${tests} PROPERTIES COST ${T_COST})
  endif()
  # A Qt test runs under the locale of its environment (QApplication sets it):
  # the label "locale" has CI run it once more under a German one.
  if(T_QT AND NOT T_OWN_LOCALES)
    list(APPEND T_LABELS locale)
  endif()
  if(T_LABELS)
    set_tests_properties(${tests} PROPERTIES LABELS "${T_LABELS}")
  endif()
endfunction()

# kestrum_test_with_named_temporaries(<test>...): each test once more as
# <test>_named_temporaries, with every replacement file a named one (as on NFS
# or CIFS, which have no unnamed files), so its named path and its sweep of
# killed writers' files run too.
function(kestrum_test_with_named_temporaries)
  foreach(name IN LISTS ARGN)
    if(NOT TEST ${name})
      continue()
    endif()
    get_test_property(${name} ENVIRONMENT env)
    get_test_property(${name} LABELS labels)
    add_test(NAME ${name}_named_temporaries COMMAND ${name})
    set_tests_properties(${name}_named_temporaries PROPERTIES ENVIRONMENT "${env};KESTRUM_NAMED_TEMPORARIES=1"
      TIMEOUT 900)
    if(labels)
      set_tests_properties(${name}_named_temporaries PROPERTIES LABELS "${labels}")
    endif()
  endforeach()
endfunction()

# kestrum_shared_export(<target>): exports are extern "C" with default visibility,
# everything else stays hidden.
function(kestrum_hidden_symbols target)
  set_target_properties(${target} PROPERTIES
    C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_link_options(${target} PRIVATE -Wl,--exclude-libs,ALL)
endfunction()

# kestrum_collect_targets(dir out): the targets of dir and of every folder below it.
function(kestrum_collect_targets dir out)
  get_property(found DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    kestrum_collect_targets(${sub} below)
    list(APPEND found ${below})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# kestrum_link_check(): the target link_check links every static library of the
# tree alone, whole, into a shared library with --no-undefined, against only the
# libraries it names as its own. A source that calls into a library above its own
# fails there, whatever the build type (an optimised program may never pull the
# object that holds the call). The ctest test static_libraries_link_alone builds it.
function(kestrum_static_libraries dir out)
  kestrum_collect_targets(${dir} targets)
  set(found "")
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "STATIC_LIBRARY")
      list(APPEND found ${t})
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

function(kestrum_link_check)
  kestrum_static_libraries(${PROJECT_SOURCE_DIR} libraries)
  set(empty ${CMAKE_BINARY_DIR}/link_check/empty.cpp)
  file(CONFIGURE OUTPUT ${empty} CONTENT "// Nothing: the library under check brings every object.\n")
  add_custom_target(link_check)
  foreach(lib IN LISTS libraries)
    set(check ${lib}_links_alone)
    add_library(${check} SHARED EXCLUDE_FROM_ALL ${empty})
    target_link_libraries(${check} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${lib}>")
    target_link_options(${check} PRIVATE -Wl,--no-undefined)
    if(KESTRUM_SANITIZE AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
      # clang keeps its sanitizer runtimes out of shared libraries: the check
      # takes them from the runtime's shared library.
      target_link_options(${check} PRIVATE -shared-libsan)
    endif()
    set_target_properties(${check} PROPERTIES AUTOMOC OFF LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/link_check)
    add_dependencies(link_check ${check})
  endforeach()
  add_test(NAME static_libraries_link_alone
           COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target link_check --parallel 2)
endfunction()

# kestrum_unity_apart(<sources...>): sources whose file-local names clash with
# another source's of their target; a unity build compiles each alone. Call it
# in the folder that lists them.
function(kestrum_unity_apart)
  set_source_files_properties(${ARGN} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()
