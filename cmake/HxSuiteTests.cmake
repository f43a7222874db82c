# Read by ctest (through a program's TEST_INCLUDE_FILES script, which sets the
# hx_suite_* variables): adds one test per GoogleTest suite of a test program,
# all of the suite's tests run in one process. The list of suites is made again
# whenever the program is newer than it.
#   hx_suite_program  the program's name (the first part of each test's name)
#   hx_suite_exe      the executable
#   hx_suite_dir      the working folder of the tests
#   hx_suite_list     the ctest file written here and included
#   hx_suite_labels   labels (a list)
#   hx_suite_env      environment entries (a list of NAME=value)
#   hx_suite_include  the program's include script
if(NOT EXISTS "${hx_suite_exe}")
  add_test("${hx_suite_program}_NOT_BUILT" "${hx_suite_program}_NOT_BUILT")
  return()
endif()

if(NOT EXISTS "${hx_suite_list}" OR
   NOT "${hx_suite_list}" IS_NEWER_THAN "${hx_suite_exe}" OR
   NOT "${hx_suite_list}" IS_NEWER_THAN "${hx_suite_include}" OR
   NOT "${hx_suite_list}" IS_NEWER_THAN "${CMAKE_CURRENT_LIST_FILE}")
  execute_process(COMMAND "${hx_suite_exe}" --gtest_list_tests
    WORKING_DIRECTORY "${hx_suite_dir}"
    TIMEOUT 60
    OUTPUT_VARIABLE listing
    ERROR_VARIABLE errors
    RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${hx_suite_exe} --gtest_list_tests failed (${rc}):\n${listing}\n${errors}")
  endif()
  # A suite line starts in the first column ("Suite." or "Prefix/Suite/0.",
  # possibly followed by "  # TypeParam = ..."); its tests follow indented.
  string(REPLACE ";" "\\;" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  set(suites "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ #][^ ]*)\\.( |$)")
      set(suite "${CMAKE_MATCH_1}")
      # Disabled suites are not run, as GoogleTest itself does not run them.
      if(NOT suite MATCHES "(^|/)DISABLED_")
        list(APPEND suites "${suite}")
      endif()
    endif()
  endforeach()
  set(script "")
  foreach(suite IN LISTS suites)
    set(test "${hx_suite_program}:${suite}")
    string(APPEND script
      "add_test([==[${test}]==] [==[${hx_suite_exe}]==] [==[--gtest_filter=${suite}.*]==])\n"
      "set_tests_properties([==[${test}]==] PROPERTIES WORKING_DIRECTORY [==[${hx_suite_dir}]==]")
    if(hx_suite_labels)
      string(APPEND script " LABELS [==[${hx_suite_labels}]==]")
    endif()
    if(hx_suite_env)
      string(APPEND script " ENVIRONMENT [==[${hx_suite_env}]==]")
    endif()
    string(APPEND script ")\n")
  endforeach()
  file(WRITE "${hx_suite_list}" "${script}")
endif()
include("${hx_suite_list}")
