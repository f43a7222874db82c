# hx_test(NAME LABEL area [QT] [E2E] SOURCES ... [LIBS ...])
# One GoogleTest executable; each test carries the label of its area (ctest -L tax),
# widget tests run on the offscreen Qt platform, whole-program tests also carry "e2e".
function(hx_test name)
  cmake_parse_arguments(A "QT;E2E" "LABEL" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  # hx_test_common brings the sanitizer defaults (tests/support/CMakeLists.txt).
  target_link_libraries(${name} PRIVATE hx_defaults hx_testsupport hx_test_common ${A_LIBS})
  if(A_QT)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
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
  set(props "")
  if(A_QT)
    list(APPEND props ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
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
