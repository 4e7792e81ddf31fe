# Every outside library and program the build and its tests use, found in one place. A
# missing one stops the configure step and names the Debian package that brings it, so a
# machine without it never builds a quietly smaller player or suite.
#
# Libraries become imported targets named kel::<name>; programs the tests start are checked
# for here and found again on PATH when the tests run.

function(kel_missing package what)
  message(FATAL_ERROR "missing ${package}: ${what} not found. Install the Debian package "
                      "${package} (scripts/install-deps.sh installs everything the project uses).")
endfunction()

find_package(PkgConfig QUIET)
if(NOT PKG_CONFIG_FOUND)
  kel_missing(pkg-config "the pkg-config program")
endif()
find_package(Threads REQUIRED)

# kel_pkg(NAME PACKAGE MODULE): kel::NAME from a pkg-config module of a Debian package.
function(kel_pkg name package module)
  pkg_check_modules(KEL_PKG_${name} QUIET IMPORTED_TARGET GLOBAL ${module})
  if(NOT KEL_PKG_${name}_FOUND)
    kel_missing(${package} "the pkg-config module ${module}")
  endif()
  add_library(kel::${name} ALIAS PkgConfig::KEL_PKG_${name})
endfunction()

# kel_program(VARIABLE PACKAGE PROGRAM): a program the tests run.
function(kel_program variable package program)
  find_program(${variable} ${program})
  if(NOT ${variable})
    kel_missing(${package} "the program ${program}")
  endif()
endfunction()

kel_pkg(sdl2 libsdl2-dev sdl2)
kel_pkg(avformat libavformat-dev libavformat)
kel_pkg(avcodec libavcodec-dev libavcodec)
kel_pkg(avutil libavutil-dev libavutil)
kel_pkg(swscale libswscale-dev libswscale)
kel_pkg(swresample libswresample-dev libswresample)
kel_pkg(x11 libx11-dev x11)
kel_pkg(xext libxext-dev xext)

# libyuv: Debian ships it without a pkg-config file.
find_path(KEL_LIBYUV_INCLUDE_DIR libyuv.h)
find_library(KEL_LIBYUV_LIBRARY yuv)
if(NOT KEL_LIBYUV_INCLUDE_DIR OR NOT KEL_LIBYUV_LIBRARY)
  kel_missing(libyuv-dev "libyuv.h or the yuv library")
endif()
add_library(kel::libyuv INTERFACE IMPORTED GLOBAL)
target_include_directories(kel::libyuv SYSTEM INTERFACE ${KEL_LIBYUV_INCLUDE_DIR})
target_link_libraries(kel::libyuv INTERFACE ${KEL_LIBYUV_LIBRARY})

if(KEL_BUILD_TESTS)
  find_package(GTest QUIET)
  if(NOT GTest_FOUND)
    kel_missing(libgtest-dev "GoogleTest")
  endif()
  kel_pkg(xfixes libxfixes-dev xfixes)
  kel_program(KEL_XVFB xvfb Xvfb)
  kel_program(KEL_XDOTOOL xdotool xdotool)
  # valgrind and the sanitizers do not mix: the memcheck run is in the plain build only.
  if(NOT KEL_SANITIZE)
    kel_program(KEL_VALGRIND valgrind valgrind)
  endif()
endif()

if(KEL_BUILD_BENCH)
  find_package(benchmark QUIET)
  if(NOT benchmark_FOUND)
    kel_missing(libbenchmark-dev "Google Benchmark")
  endif()
  kel_pkg(pixman libpixman-1-dev pixman-1)
  kel_pkg(xtst libxtst-dev xtst)
endif()
