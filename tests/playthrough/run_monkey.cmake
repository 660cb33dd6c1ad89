# One short monkey run through the real program, with the mixer rendering to a
# WAV file: it must exit 0 (no engine error, no refused line, and on the
# sanitizer build no sanitizer report or leak), show every minute it played,
# and its script, replayed, must print exactly what the run printed.
set(base ${WORK}/monkey-${SEED})
execute_process(COMMAND ${REVDUEL} --headless --monkey ${SEED} --minutes ${MINUTES} --monkey-log ${base}.rds
                        --wav ${base}.wav
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "monkey ${SEED}: exit status ${rc}\n${err}\n${out}")
endif()
if(NOT err STREQUAL "")
  message(FATAL_ERROR "monkey ${SEED}: printed on standard error\n${err}")
endif()
string(REGEX MATCHALL "monkey minute [0-9]+:" minutes "${out}")
list(LENGTH minutes played)
if(NOT played EQUAL ${MINUTES})
  message(FATAL_ERROR "monkey ${SEED}: played ${played} of ${MINUTES} minutes\n${out}")
endif()
execute_process(COMMAND ${REVDUEL} --headless --script ${base}.rds
                OUTPUT_VARIABLE replayed ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "monkey ${SEED}: the replay exits ${rc}\n${err}")
endif()
# The run's own lines (progress and summary) are the monkey's, not the script's.
string(REGEX REPLACE "monkey [^\n]*\n" "" played_out "${out}")
if(NOT played_out STREQUAL replayed)
  file(WRITE ${base}.played "${played_out}")
  file(WRITE ${base}.replayed "${replayed}")
  message(FATAL_ERROR "monkey ${SEED}: the replay printed something else (see ${base}.played and ${base}.replayed)")
endif()
file(REMOVE ${base}.wav)
