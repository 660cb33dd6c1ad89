# Runs one runner script through the real program and compares what it prints
# with the script's .expected file beside it. With WAV set it also records
# the sound: what a script prints never depends on that.
get_filename_component(dir ${SCRIPT} DIRECTORY)
get_filename_component(name ${SCRIPT} NAME_WE)
set(wav_args "")
if(WAV)
  set(wav_args --wav ${WAV})
endif()
execute_process(COMMAND ${REVDUEL} --headless --seed 1 --script ${SCRIPT} ${wav_args}
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "exit status ${rc}\n${err}\n${out}")
endif()
file(READ ${dir}/${name}.expected expected)
if(NOT out STREQUAL expected)
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/${name}.actual "${out}")
  message(FATAL_ERROR "output differs from ${name}.expected\n--- got ---\n${out}\n--- expected ---\n${expected}")
endif()
