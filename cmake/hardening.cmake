# The hardening of an optimised build (the release, the program of the Debian
# package): the flags dpkg-buildflags gives a package with every hardening
# feature on: the strong stack protector, _FORTIFY_SOURCE, the format checks,
# relro and BIND_NOW; executables are position independent. A Release build
# takes its optimisation level too (-O2 in place of CMake's -O3); the debug
# information (-g) is left out, as the package is stripped and has no debug
# package. Without dpkg-buildflags the same flags are set as they stand below.
# Checking builds (sanitizers, fuzzing) and builds that do not optimise leave
# them out.
if(KESTRUM_SANITIZE OR KESTRUM_FUZZ OR NOT CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
  set(kestrum_hardening_default OFF)
else()
  set(kestrum_hardening_default ON)
endif()
option(KESTRUM_HARDENING "Compile and link with the hardening flags of dpkg-buildflags" ${kestrum_hardening_default})
if(NOT KESTRUM_HARDENING)
  return()
endif()

set(kestrum_hardening_CPPFLAGS -D_FORTIFY_SOURCE=2)
set(kestrum_hardening_CFLAGS -fstack-protector-strong -Wformat -Werror=format-security)
set(kestrum_hardening_CXXFLAGS ${kestrum_hardening_CFLAGS})
set(kestrum_hardening_LDFLAGS -Wl,-z,relro -Wl,-z,now)
set(kestrum_optimisation -O2)
find_program(KESTRUM_DPKG_BUILDFLAGS dpkg-buildflags)
if(KESTRUM_DPKG_BUILDFLAGS)
  foreach(kind CPPFLAGS CFLAGS CXXFLAGS LDFLAGS)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                            ${KESTRUM_DPKG_BUILDFLAGS} --get ${kind}
                    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed")
    endif()
    separate_arguments(flags UNIX_COMMAND "${flags}")
    # -O is the Release build's level, -g left out; the prefix maps name the folder
    # dpkg-buildflags ran in, not the source tree.
    set(levels ${flags})
    list(FILTER levels INCLUDE REGEX "^-O")
    if(kind STREQUAL "CXXFLAGS" AND levels)
      list(GET levels -1 kestrum_optimisation)
    endif()
    list(FILTER flags EXCLUDE REGEX "^-(O.*|g.*|f(file|debug|macro)-prefix-map=.*)$")
    set(kestrum_hardening_${kind} ${flags})
  endforeach()
endif()
add_compile_options(${kestrum_hardening_CPPFLAGS} "$<$<COMPILE_LANGUAGE:C>:${kestrum_hardening_CFLAGS}>"
                    "$<$<COMPILE_LANGUAGE:CXX>:${kestrum_hardening_CXXFLAGS}>")
add_link_options(${kestrum_hardening_LDFLAGS})
if(CMAKE_BUILD_TYPE STREQUAL "Release")
  foreach(lang C CXX)
    string(REGEX REPLACE "(^| )-O[0-9s]( |$)" "\\1${kestrum_optimisation}\\2" CMAKE_${lang}_FLAGS_RELEASE
           "${CMAKE_${lang}_FLAGS_RELEASE}")
  endforeach()
endif()
# Executables are linked as position-independent ones (-pie), as their code is
# compiled (CMAKE_POSITION_INDEPENDENT_CODE).
include(CheckPIESupported)
check_pie_supported(LANGUAGES C CXX)
string(REPLACE ";" " " shown "${kestrum_hardening_CPPFLAGS};${kestrum_hardening_CXXFLAGS};${kestrum_hardening_LDFLAGS}")
message(STATUS "Hardening: ${shown}; Release: ${CMAKE_CXX_FLAGS_RELEASE}")
