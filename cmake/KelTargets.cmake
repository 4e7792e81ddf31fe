# The two halves and the walls between them, held by the include paths each target gets.
#
# The platform's libraries (platform/) see the platform's own include root and nothing of
# the system: its headers are reached as "win32/...", "ddraw/...", "host/..." and so on.
#
# The system's libraries and programs (app/ image/ display/ sound/ res/) see their own
# folders and the platform's public headers, no more:
#   - a mirror in the build tree of the headers of win32/ afx/ com/ ddraw/ dsound/ amstream/
#     that are not marked internal (a header whose first line begins "// Inside " is);
#   - walls in front of the outside libraries the platform is built on: a header of the same
#     name as each of SDL's, FFmpeg's, libyuv's and X11's that stops the compile, since the
#     compiler finds most of them on its own.
# Outside libraries are linked privately to the platform libraries that use them.
#
# Tests, benchmarks and tools look at everything: they link kel_whole_tree.
set(KEL_PLATFORM_INCLUDE ${PROJECT_SOURCE_DIR}/platform)
set(KEL_SYSTEM_INCLUDE ${PROJECT_SOURCE_DIR})
set(KEL_PUBLIC_INCLUDE ${PROJECT_BINARY_DIR}/include/platform_public)
set(KEL_SYSTEM_FOLDERS ${PROJECT_BINARY_DIR}/include/system)
set(KEL_WALLS_INCLUDE ${PROJECT_BINARY_DIR}/include/walls)

# The public headers, made anew at every configure step so that a header marked internal
# since leaves the mirror.
file(REMOVE_RECURSE ${KEL_PUBLIC_INCLUDE})
foreach(part win32 afx com ddraw dsound amstream)
  file(GLOB headers CONFIGURE_DEPENDS RELATIVE ${KEL_PLATFORM_INCLUDE}
       ${KEL_PLATFORM_INCLUDE}/${part}/*.h)
  file(MAKE_DIRECTORY ${KEL_PUBLIC_INCLUDE}/${part})
  foreach(header ${headers})
    file(STRINGS ${KEL_PLATFORM_INCLUDE}/${header} first LIMIT_COUNT 1)
    if(NOT first MATCHES "^// Inside ")
      file(CREATE_LINK ${KEL_PLATFORM_INCLUDE}/${header} ${KEL_PUBLIC_INCLUDE}/${header} SYMBOLIC)
    endif()
  endforeach()
endforeach()

file(MAKE_DIRECTORY ${KEL_SYSTEM_FOLDERS})
foreach(folder app image display sound res)
  file(REMOVE ${KEL_SYSTEM_FOLDERS}/${folder})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${KEL_SYSTEM_FOLDERS}/${folder} SYMBOLIC)
endforeach()

# kel_wall(LIBRARY ROOT PATTERN...): walls for the headers under ROOT that match.
function(kel_wall library root)
  list(TRANSFORM ARGN PREPEND ${root}/)
  file(GLOB_RECURSE headers RELATIVE ${root} ${ARGN})
  foreach(header ${headers})
    file(CONFIGURE OUTPUT ${KEL_WALLS_INCLUDE}/${header}
         CONTENT "#error \"${header} is ${library}'s: the system includes only the platform's public headers\"\n")
  endforeach()
endfunction()
find_path(KEL_FFMPEG_ROOT libavformat/avformat.h)
find_path(KEL_SDL2_ROOT SDL2/SDL.h)
find_path(KEL_X11_ROOT X11/Xlib.h)
kel_wall(FFmpeg ${KEL_FFMPEG_ROOT} libavformat/*.h libavcodec/*.h libavutil/*.h libswscale/*.h
         libswresample/*.h)
kel_wall(SDL ${KEL_SDL2_ROOT} SDL2/*.h)
kel_wall(X11 ${KEL_X11_ROOT} X11/*.h)
kel_wall(libyuv ${KEL_LIBYUV_INCLUDE_DIR} libyuv.h libyuv/*.h)

# kel_system_view(TARGET): what a target of the system sees.
function(kel_system_view target)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    set(scope PRIVATE)
  else()
    set(scope PUBLIC)
  endif()
  target_include_directories(${target} BEFORE PRIVATE ${KEL_WALLS_INCLUDE})
  target_include_directories(${target} ${scope} ${KEL_SYSTEM_FOLDERS} ${KEL_PUBLIC_INCLUDE})
endfunction()

# kel_library(NAME SOURCES ... [DEPS ...]): a static library of the system.
function(kel_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  kel_system_view(${name})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# kel_platform_library(NAME SOURCES ... [DEPS ...] [PRIVATE ...]): a static library of the
# platform. DEPS are the platform libraries it builds on; PRIVATE the outside libraries it
# uses, which its users do not see.
function(kel_platform_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${KEL_PLATFORM_INCLUDE})
  target_include_directories(${name} INTERFACE ${KEL_PUBLIC_INCLUDE})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE})
endfunction()

add_library(kel_whole_tree INTERFACE)
target_include_directories(kel_whole_tree INTERFACE ${KEL_SYSTEM_INCLUDE} ${KEL_PLATFORM_INCLUDE})

# kel_keep_registrar(TARGET SYMBOL): TARGET, a static library, holds a static object that
# registers something before main runs (a COM class, the program's resources) and that
# nothing names, so the linker would leave its object file out. The registrar's source
# defines SYMBOL with C linkage; every program that links TARGET asks the linker for it.
function(kel_keep_registrar target symbol)
  target_link_options(${target} INTERFACE "LINKER:--undefined=${symbol}")
endfunction()
