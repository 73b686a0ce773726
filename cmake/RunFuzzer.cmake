# cmake -DFUZZER=... -DSEEDS=... -DWORK=... -DSECONDS=... -DARTIFACTS=... -P RunFuzzer.cmake
# One bounded fuzzer run for CTest, from the seeds alone: what it finds goes
# to WORK, emptied first, so the run's start-up cost stays that of the seeds
# however long the corpus of earlier runs has grown.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(
  COMMAND ${FUZZER} -max_total_time=${SECONDS} -timeout=20 -rss_limit_mb=2048 -print_final_stats=1
          -artifact_prefix=${ARTIFACTS} ${WORK} ${SEEDS}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${FUZZER} failed (${status}); its input is at ${ARTIFACTS}*")
endif()
