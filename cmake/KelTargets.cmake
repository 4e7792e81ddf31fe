# Include roots: the platform's public headers are reached as "win32/...", "afx/...",
# "ddraw/..."; the system's own headers as "image/...", "display/..." and so on.
set(KEL_PLATFORM_INCLUDE ${PROJECT_SOURCE_DIR}/platform)
set(KEL_SYSTEM_INCLUDE ${PROJECT_SOURCE_DIR})

# kel_library(NAME SOURCES ... [DEPS ...]): a static library of the project.
function(kel_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${KEL_PLATFORM_INCLUDE} ${KEL_SYSTEM_INCLUDE})
  if(ARG_DEPS)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  endif()
endfunction()

# kel_keep_registrar(TARGET SYMBOL): TARGET, a static library, holds a static object that
# registers something before main runs (a COM class, the program's resources) and that
# nothing names, so the linker would leave its object file out. The registrar's source
# defines SYMBOL with C linkage; every program that links TARGET asks the linker for it.
function(kel_keep_registrar target symbol)
  target_link_options(${target} INTERFACE "LINKER:--undefined=${symbol}")
endfunction()
