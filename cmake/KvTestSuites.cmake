# Run by CTest before it starts (through TEST_INCLUDE_FILES): asks a test
# program for its suites and adds one test per suite, which runs the suite's
# tests in one process. The listing is kept until the program is rebuilt.
#
# Expects KV_SUITE_PROGRAM (the test program), KV_SUITE_LISTING (the file to
# write) and KV_SUITE_FOLDER (the working folder of the tests).

# A program not built yet stands as one test that cannot run, so that a run of
# the other programs' tests (ctest -R) still starts.
if(NOT EXISTS "${KV_SUITE_PROGRAM}")
  get_filename_component(program_name "${KV_SUITE_PROGRAM}" NAME)
  add_test("${program_name}" "${KV_SUITE_PROGRAM}")
  return()
endif()

if(NOT EXISTS "${KV_SUITE_LISTING}" OR "${KV_SUITE_PROGRAM}" IS_NEWER_THAN "${KV_SUITE_LISTING}")
  execute_process(COMMAND "${KV_SUITE_PROGRAM}" --gtest_list_tests
                  OUTPUT_VARIABLE listed ERROR_VARIABLE errors RESULT_VARIABLE status TIMEOUT 120)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${KV_SUITE_PROGRAM} could not list its tests (${status}):\n${listed}\n${errors}")
  endif()
  # Parameter values printed after a test's name may hold list separators.
  string(REPLACE ";" "," listed "${listed}")
  string(REGEX MATCHALL "[^\n]+" lines "${listed}")
  set(content "")
  foreach(line IN LISTS lines)
    # A suite stands at the line's start ("Suite." or "Suite.  # TypeParam = ..."),
    # its tests below it, indented.
    if(line MATCHES "^([^ ]+)\\.( |$)")
      set(suite "${CMAKE_MATCH_1}")
      string(APPEND content
             "add_test([==[${suite}]==] \"${KV_SUITE_PROGRAM}\" [==[--gtest_filter=${suite}.*]==])\n"
             "set_tests_properties([==[${suite}]==] PROPERTIES TIMEOUT 900 WORKING_DIRECTORY \"${KV_SUITE_FOLDER}\")\n")
    endif()
  endforeach()
  if(content STREQUAL "")
    message(FATAL_ERROR "${KV_SUITE_PROGRAM} lists no tests:\n${listed}")
  endif()
  file(WRITE "${KV_SUITE_LISTING}" "${content}")
endif()
include("${KV_SUITE_LISTING}")
