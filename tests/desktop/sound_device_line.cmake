# The window on whatever sound this machine has, the driver left to the
# program: it opens a device, or says in one line of its own that the game runs
# silent. Nothing of the sound libraries' own chatter reaches the player.
file(MAKE_DIRECTORY ${WORK})
file(WRITE ${WORK}/events.txt "20 quit\n")
execute_process(COMMAND ${REVDUEL} --size 640x360 --events ${WORK}/events.txt RESULT_VARIABLE rc
                OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the window run ended with ${rc}\n${out}\n${err}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${err}")
foreach(line IN LISTS lines)
  if(NOT line MATCHES "^revduel: no sound device \\(.*\\): the game runs silent$")
    message(FATAL_ERROR "a line on standard error that is not ours:\n${err}")
  endif()
endforeach()
list(LENGTH lines count)
if(count GREATER 1)
  message(FATAL_ERROR "more than one line about the sound:\n${err}")
endif()
