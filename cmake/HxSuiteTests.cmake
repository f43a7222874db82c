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
#   hx_suite_long     long suites, "Suite" or "Suite=parts" (a list): started
#                     first, and with parts their cases dealt out to that many runs
#                     (the first keeps the suite's name, the others "-2", "-3"...)
#                     that ctest can run side by side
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
  set(suite "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ #][^ ]*)\\.( |$)")
      set(suite "${CMAKE_MATCH_1}")
      # Disabled suites are not run, as GoogleTest itself does not run them.
      if(suite MATCHES "(^|/)DISABLED_")
        set(suite "")
      else()
        list(APPEND suites "${suite}")
        set(cases_${suite} "")
      endif()
    elseif(suite AND line MATCHES "^  ([^ ]+)")
      set(case "${CMAKE_MATCH_1}")
      if(NOT case MATCHES "^DISABLED_")
        list(APPEND cases_${suite} "${suite}.${case}")
      endif()
    endif()
  endforeach()
  set(long "")
  foreach(entry IN LISTS hx_suite_long)
    string(REGEX MATCH "^([^=]+)(=([0-9]+))?$" ok "${entry}")
    if(NOT ok)
      message(FATAL_ERROR "${hx_suite_program}: long suite \"${entry}\" is not Suite or Suite=parts")
    endif()
    set(name "${CMAKE_MATCH_1}")
    set(parts_${name} 1)
    if(CMAKE_MATCH_3)
      set(parts_${name} ${CMAKE_MATCH_3})
    endif()
    list(APPEND long "${name}")
  endforeach()
  set(script "")
  set(props "")
  if(hx_suite_labels)
    string(APPEND props " LABELS [==[${hx_suite_labels}]==]")
  endif()
  if(hx_suite_env)
    string(APPEND props " ENVIRONMENT [==[${hx_suite_env}]==]")
  endif()
  # A long suite no longer there fails, so that its entry is mended.
  foreach(name IN LISTS long)
    # (list(FIND): ctest reads this file under old policies, without if(IN_LIST))
    list(FIND suites "${name}" at)
    if(at EQUAL -1)
      string(APPEND script "add_test([==[${hx_suite_program}:${name}_NOT_FOUND]==] [==[${hx_suite_program}:${name}_NOT_FOUND]==])\n")
    endif()
  endforeach()
  foreach(suite IN LISTS suites)
    set(filters "${suite}.*")
    set(cost "")
    list(FIND long "${suite}" at)
    if(at GREATER -1)
      # Without timings of an earlier run (a fresh clone) ctest starts the
      # tests of the highest cost first.
      set(cost " COST 1000")
      list(LENGTH cases_${suite} n)
      set(parts ${parts_${suite}})
      if(parts GREATER n)
        set(parts ${n})
      endif()
      if(parts GREATER 1)
        # The cases dealt out in turn: the heavy cases of a suite often stand
        # together (one test in each of its modes), and so go to different runs.
        set(filters "")
        foreach(k RANGE 1 ${parts})
          set(filter_${k} "")
        endforeach()
        set(k 1)
        foreach(c IN LISTS cases_${suite})
          string(APPEND filter_${k} ":${c}")
          math(EXPR k "${k} % ${parts} + 1")
        endforeach()
        foreach(k RANGE 1 ${parts})
          string(SUBSTRING "${filter_${k}}" 1 -1 filter)
          list(APPEND filters "${filter}")
          # Each run must select exactly the cases dealt to it (a name read
          # wrongly would select none, and a run of no tests passes).
          execute_process(COMMAND "${hx_suite_exe}" --gtest_list_tests "--gtest_filter=${filter}"
            WORKING_DIRECTORY "${hx_suite_dir}"
            TIMEOUT 60
            OUTPUT_VARIABLE part_listing
            RESULT_VARIABLE rc)
          string(REGEX MATCHALL "\n  [^ \n]+" selected "\n${part_listing}")
          string(REGEX MATCHALL ":" dealt ":${filter}")
          list(LENGTH selected got)
          list(LENGTH dealt want)
          if(NOT rc EQUAL 0 OR NOT got EQUAL want)
            message(FATAL_ERROR "${hx_suite_program}: run ${k} of ${suite} selects ${got} of its ${want} cases")
          endif()
        endforeach()
      endif()
    endif()
    set(k 0)
    foreach(filter IN LISTS filters)
      math(EXPR k "${k} + 1")
      set(test "${hx_suite_program}:${suite}")
      if(k GREATER 1)
        set(test "${test}-${k}")
      endif()
      string(APPEND script
        "add_test([==[${test}]==] [==[${hx_suite_exe}]==] [==[--gtest_filter=${filter}]==])\n"
        "set_tests_properties([==[${test}]==] PROPERTIES WORKING_DIRECTORY [==[${hx_suite_dir}]==]${props}${cost})\n")
    endforeach()
  endforeach()
  file(WRITE "${hx_suite_list}" "${script}")
endif()
include("${hx_suite_list}")
