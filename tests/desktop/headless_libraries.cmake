# A headless run loads none of the window, display, GL, picture or sound-server
# libraries: the dynamic loader's own account (LD_DEBUG=libs) of every library
# it starts. The same run taking a screenshot loads them, through the front
# end's module, and the check finds them there.
file(MAKE_DIRECTORY ${WORK})
set(forbidden "lib(SDL2|GL|EGL|gbm|drm|X11|xcb|X[a-z]+|wayland-[a-z]+|xkbcommon|decor|pulse|asound|png|dbus)[-.]")

function(libraries_of result script)
  file(WRITE ${WORK}/script.rds "${script}")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env LD_DEBUG=libs
                          ${REVDUEL} --headless --script ${WORK}/script.rds
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the run ended with ${rc}\n${out}\n${err}")
  endif()
  string(REGEX MATCHALL "calling init: [^\n]+" started "${err}")
  if(NOT started)
    message(FATAL_ERROR "the dynamic loader said nothing of what it loaded:\n${err}")
  endif()
  set(${result} "${started}" PARENT_SCOPE)
endfunction()

libraries_of(headless "load race\nframes 30\nload soundlab\nframes 30\n")
foreach(line IN LISTS headless)
  if(line MATCHES "${forbidden}")
    message(FATAL_ERROR "a headless run loaded ${line}")
  endif()
endforeach()

libraries_of(drawn "load race\nframes 30\nscreenshot ${WORK}/race.png\n")
set(found "")
foreach(line IN LISTS drawn)
  if(line MATCHES "${forbidden}")
    list(APPEND found "${line}")
  endif()
endforeach()
if(NOT found OR NOT EXISTS ${WORK}/race.png)
  message(FATAL_ERROR "a screenshot was taken without the front end's libraries:\n${drawn}")
endif()
