# Warnings and sanitizers, applied to every target of the project through hx_target_defaults().
add_library(hx_defaults INTERFACE)
target_compile_options(hx_defaults INTERFACE -Wall -Wextra)
if(HX_WERROR)
  target_compile_options(hx_defaults INTERFACE -Werror)
endif()
if(HX_SANITIZE)
  target_compile_options(hx_defaults INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(hx_defaults INTERFACE -fsanitize=address,undefined)
  # Line tables are all the sanitizers' reports need; full debug information
  # makes the build of the tests about a fifth slower.
  option(HX_SANITIZE_FULL_DEBUG "Full debug information in the sanitizer build" OFF)
  if(NOT HX_SANITIZE_FULL_DEBUG)
    target_compile_options(hx_defaults INTERFACE -g1)
  endif()
  # The sanitizers' data tables give a position-independent test program over
  # a million relative relocations, applied by the dynamic linker at every
  # start (about a third of a second of each test); the sanitizer build links
  # its programs at a fixed address instead.
  target_link_options(hx_defaults INTERFACE $<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-no-pie>)
endif()

# lld links a sanitizer test program in about a third of the time of the
# default linker; without it the default one is used.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld HX_HAVE_LLD)
if(HX_HAVE_LLD)
  target_link_options(hx_defaults INTERFACE -fuse-ld=lld)
endif()

# A library's sources compiled a few files per unit (CI's build); the files'
# internal helpers then share one unit and must not clash.
option(HX_LIB_UNITY "Compile the libraries a few files per unit" OFF)
# Twenty-four files a unit: in the sanitizer build the print and update
# libraries compiled with about a third less CPU than with eight, the widget
# library and platform with a tenth less.
set(HX_LIB_UNITY_BATCH 24 CACHE STRING "Files per unit of a library")

# hx_library(NAME [QT] SOURCES ... [DEPS ...])
# One library per folder; sources are globbed so that adding a file needs no edit here.
function(hx_library name)
  cmake_parse_arguments(A "QT" "" "SOURCES;DEPS;GLOB" ${ARGN})
  set(srcs ${A_SOURCES})
  if(NOT srcs)
    file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    if(A_QT)
      # Headers too, so that a new header alone reruns automoc (below).
      file(GLOB hdrs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
      list(APPEND srcs ${hdrs})
    endif()
  endif()
  add_library(${name} STATIC ${srcs})
  if(HX_LIB_UNITY)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${HX_LIB_UNITY_BATCH})
  endif()
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC hx_defaults ${A_DEPS})
  if(A_QT)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    # With Ninja, automoc reruns only when a file it already knows changes;
    # after the glob found new files (a merge) its stamp is dropped here.
    set(listfile ${CMAKE_CURRENT_BINARY_DIR}/${name}_sources.txt)
    set(known "")
    if(EXISTS ${listfile})
      file(READ ${listfile} known)
    endif()
    if(NOT known STREQUAL "${srcs}")
      file(WRITE ${listfile} "${srcs}")
      file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/timestamp)
    endif()
  endif()
endfunction()
