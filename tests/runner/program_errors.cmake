# Bad program input through the real program: each case must exit with its
# status and say one line on standard error, and a refused run leaves no file.
set(dir ${WORK}/program-errors)
file(REMOVE_RECURSE ${dir})
file(MAKE_DIRECTORY ${dir}/a-directory)
file(WRITE ${dir}/ok.rds "say hello\n")
string(ASCII 27 escape)

function(expect status message)
  execute_process(COMMAND ${REVDUEL} ${ARGN} OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  string(FIND "${err}" "${message}" at)
  if(NOT rc EQUAL ${status} OR NOT at EQUAL 0)
    message(FATAL_ERROR "revduel ${ARGN}: exit ${rc} (wanted ${status}), said:\n${err}\nwanted it to start with: ${message}")
  endif()
endfunction()

expect(2 "revduel: --script ${dir}/a-directory: is a directory\n" --headless --script ${dir}/a-directory)
expect(2 "revduel: --script ${dir}/missing.rds: cannot open" --headless --script ${dir}/missing.rds --wav ${dir}/left.wav)
if(EXISTS ${dir}/left.wav)
  message(FATAL_ERROR "a refused script left its recording behind")
endif()
expect(2 "revduel: --wav ${dir}/no/such/dir.wav: " --headless --script ${dir}/ok.rds --wav ${dir}/no/such/dir.wav)
expect(2 "revduel: --seed needs an integer in 0..4294967295 (revduel --help lists the options)\n" --headless --seed 99999999999)
expect(2 "revduel: --script needs a file name or - (revduel --help lists the options)\n" --headless --script=)
expect(2 "revduel: unknown argument --x\\x1b (revduel --help lists the options)\n" --headless "--x${escape}")
expect(2 "revduel: --monkey-log ${dir}/no/such/log.rds: cannot create" --headless --monkey 1 --monkey-log ${dir}/no/such/log.rds)

# Output that cannot be written is a failed run.
if(EXISTS /dev/full)
  execute_process(COMMAND ${REVDUEL} --headless --script ${dir}/ok.rds OUTPUT_FILE /dev/full ERROR_VARIABLE err
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 1 OR NOT err MATCHES "^revduel: standard output: write failed: ")
    message(FATAL_ERROR "writing to a full device: exit ${rc}, said:\n${err}")
  endif()
endif()
file(REMOVE_RECURSE ${dir})
