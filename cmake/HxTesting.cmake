# hx_test_unity_sources(NAME OUT src...)
# Joins a test program's sources into a few compile units. Each file is compiled
# inside a namespace of its own, so that helpers and fixtures of one file (in
# anonymous namespaces or not) never meet another file's; the headers the files
# include are included once at the top, where their include guards keep the
# files' own includes from declaring anything a second time inside that namespace.
function(hx_test_unity_sources name out)
  set(files ${ARGN})
  set(result "")
  set(chunk "")
  set(k 0)
  list(APPEND files "")  # flushes the last chunk
  foreach(f IN LISTS files)
    # Only the test files are joined; shared helpers of a program define what
    # other files declare and keep their own unit.
    if(f AND NOT f MATCHES "_test\\.cpp$")
      list(APPEND result "${f}")
      continue()
    endif()
    if(f)
      get_filename_component(abs "${f}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
      list(APPEND chunk "${abs}")
      # A file edited later may include a new header: the configure step runs again then.
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${abs}")
    endif()
    list(LENGTH chunk c)
    if(c GREATER 0 AND (c EQUAL HX_TEST_UNITY_BATCH OR NOT f))
      set(head "// Generated from ${name}'s sources; do not edit.\n")
      set(body "")
      set(seen "")
      set(i 0)
      foreach(src IN LISTS chunk)
        get_filename_component(dir "${src}" DIRECTORY)
        file(STRINGS "${src}" incs REGEX "^[ \t]*#[ \t]*include")
        foreach(line IN LISTS incs)
          if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\"")
            set(h "${CMAKE_MATCH_1}")
            if(EXISTS "${dir}/${h}")
              file(RELATIVE_PATH h "${CMAKE_CURRENT_BINARY_DIR}" "${dir}/${h}")
            endif()
            set(line "#include \"${h}\"")
          elseif(line MATCHES "^[ \t]*#[ \t]*include[ \t]*<([^>]+)>")
            set(line "#include <${CMAKE_MATCH_1}>")
          endif()
          if(NOT line IN_LIST seen)
            list(APPEND seen "${line}")
            string(APPEND head "${line}\n")
          endif()
        endforeach()
        math(EXPR i "${i} + 1")
        # Relative paths keep the unit the same in every checkout (a compiler cache hits).
        file(RELATIVE_PATH rel "${CMAKE_CURRENT_BINARY_DIR}" "${src}")
        string(APPEND body "namespace { namespace hx_unit_${i} {\n#include \"${rel}\"\n}}  // namespace hx_unit_${i}\n")
      endforeach()
      math(EXPR k "${k} + 1")
      set(gen "${CMAKE_CURRENT_BINARY_DIR}/${name}_unity_${k}.cpp")
      file(WRITE "${gen}.in" "${head}${body}")
      configure_file("${gen}.in" "${gen}" COPYONLY)
      list(APPEND result "${gen}")
      set(chunk "")
    endif()
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# hx_test_needs_moc(OUT src...)
# True when one of the sources or of the headers beside them declares a class
# for moc. The files are read when CMake configures: an edit of one of them, or
# a new header, configures again.
function(hx_test_needs_moc out)
  file(GLOB hdrs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  set(found OFF)
  foreach(f IN LISTS ARGN hdrs)
    get_filename_component(abs "${f}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${abs}")
    file(STRINGS "${abs}" hits REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE")
    if(hits)
      set(found ON)
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# hx_test(NAME LABEL area [QT] [E2E] SOURCES ... [LIBS ...] [LONG_SUITES Suite[=parts] ...])
# One GoogleTest executable; each test carries the label of its area (ctest -L tax),
# widget tests run on the offscreen Qt platform, whole-program tests also carry "e2e".
# With HX_TEST_SUITES, the long suites start first and a suite with parts runs
# its cases in that many processes (cmake/HxSuiteTests.cmake).
function(hx_test name)
  cmake_parse_arguments(A "QT;E2E" "LABEL" "SOURCES;LIBS;LONG_SUITES" ${ARGN})
  set(srcs ${A_SOURCES})
  if(HX_TEST_UNITY)
    hx_test_unity_sources(${name} srcs ${A_SOURCES})
  endif()
  add_executable(${name} ${srcs})
  # hx_test_common brings the sanitizer defaults (tests/support/CMakeLists.txt).
  target_link_libraries(${name} PRIVATE hx_defaults hx_testsupport hx_test_common ${A_LIBS})
  if(A_QT)
    # Moc runs only for a program that has a class of its own for it: its
    # generator step would otherwise scan every source and wait for every
    # library the program links before the first of its files compiles.
    hx_test_needs_moc(needs_moc ${A_SOURCES})
    if(needs_moc)
      set_target_properties(${name} PROPERTIES AUTOMOC ON)
    endif()
    target_link_libraries(${name} PRIVATE hx_testsupport_qt Qt6::Widgets Qt6::Test)
  else()
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  # The shared precompiled header: the Qt one for widget tests.
  if(HX_TEST_PCH)
    target_compile_options(${name} PRIVATE -fPIC)
    if(hx_test_launcher)
      set_target_properties(${name} PROPERTIES CXX_COMPILER_LAUNCHER "${hx_test_launcher}")
    endif()
    if(A_QT)
      target_precompile_headers(${name} REUSE_FROM hx_testsupport_qt)
    else()
      target_precompile_headers(${name} REUSE_FROM hx_test_common)
    endif()
  endif()
  set(labels ${A_LABEL})
  if(A_E2E)
    list(APPEND labels e2e)
  endif()
  # Sanitizer settings come from tests/support/sanitizer_defaults.cpp, the
  # source and build folders from compile definitions of hx_testsupport.
  set(env "")
  if(A_QT)
    set(env "QT_QPA_PLATFORM=offscreen")
  endif()
  if(HX_TEST_SUITES)
    # One ctest test per suite (cmake/HxSuiteTests.cmake, read by ctest).
    set(include_script "${CMAKE_CURRENT_BINARY_DIR}/${name}_suites_include.cmake")
    file(GENERATE OUTPUT "${include_script}" CONTENT
"set(hx_suite_program [==[${name}]==])
set(hx_suite_exe [==[$<TARGET_FILE:${name}>]==])
set(hx_suite_dir [==[${CMAKE_CURRENT_BINARY_DIR}]==])
set(hx_suite_list [==[${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake]==])
set(hx_suite_labels [==[${labels}]==])
set(hx_suite_env [==[${env}]==])
set(hx_suite_long [==[${A_LONG_SUITES}]==])
set(hx_suite_include \"\${CMAKE_CURRENT_LIST_FILE}\")
include([==[${CMAKE_SOURCE_DIR}/cmake/HxSuiteTests.cmake]==])
")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_script}")
    return()
  endif()
  set(props "")
  if(env)
    list(APPEND props ENVIRONMENT "${env}")
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    TEST_LIST ${name}_TESTS
    PROPERTIES ${props})
  # The discovery script splits a list given in PROPERTIES, so a second label
  # would be lost there; the labels are set by a script read after it.
  set(label_script "${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake")
  file(GENERATE OUTPUT "${label_script}" CONTENT
    "if(${name}_TESTS)\n  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS \"${labels}\")\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${label_script}")
endfunction()
