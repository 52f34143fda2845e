# Runs the record packet fuzzer as a test: a fresh corpus of seeds written by the fuzzer itself, then a bounded
# run. Arguments: FUZZER (the binary), COMPILER (empty when clang++-14 was not found), WORK (a scratch folder),
# SECONDS (how long to fuzz).
if(NOT COMPILER OR NOT EXISTS "${FUZZER}")
  if(DEFINED ENV{CI})
    message(FATAL_ERROR "clang++-14 or the record packet fuzzer is missing; CI must run the fuzz test")
  endif()
  message("record packet fuzz test skipped: clang++-14 not found")
  return()
endif()

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/corpus")
execute_process(COMMAND "${FUZZER}" "--write-seeds=${WORK}/corpus" RESULT_VARIABLE seeded)
if(NOT seeded EQUAL 0)
  message(FATAL_ERROR "writing the seed corpus failed: ${seeded}")
endif()

execute_process(
  COMMAND "${FUZZER}" "${WORK}/corpus" -max_total_time=${SECONDS} -max_len=8192 -timeout=10 -rss_limit_mb=2048
          -print_final_stats=1 "-artifact_prefix=${WORK}/"
  RESULT_VARIABLE fuzzed)
if(NOT fuzzed EQUAL 0)
  message(FATAL_ERROR "the record packet fuzzer found a fault (exit ${fuzzed}); the input is in ${WORK}")
endif()
