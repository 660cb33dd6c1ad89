# Plays the real program in a window with SDL input events and checks what a
# player would: it starts, Play and Race take it to the race, the car drives
# away once the lights are out while the accelerator is held, Esc pauses the
# race, the pause panel's menu button leaves it, Esc walks back out and the program ends with
# status 0 and no engine error, a lost GL context on the way made anew. Its
# recording replays headless to the same game. The system ending the app ends
# the run with a whole recording.
#   -DREVDUEL=program -DWORK=scratch directory [-DXVFB_RUN=xvfb-run: a real X server]
file(MAKE_DIRECTORY ${WORK})

# Where the buttons are, from the scenes' own layout (reference 1920 x 1080;
# the 1280 x 720 window is two thirds of it).
file(WRITE ${WORK}/layout.rds "load boot\nframes 2\nprint Canvas/PlayButton\nload m\nframes 2\nprint Canvas/RaceButton\n"
  "load race\nframes 2\npause on\nframes 2\nprint Canvas/Navigation/MenuButton\n")
execute_process(COMMAND ${REVDUEL} --headless --script ${WORK}/layout.rds OUTPUT_VARIABLE layout RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "layout run failed: ${rc}")
endif()
function(centre name out)
  string(REGEX MATCH "${name} [^\n]* rect=([-0-9.]+),([-0-9.]+),([-0-9.]+),([-0-9.]+)" found "${layout}")
  if(NOT found)
    message(FATAL_ERROR "no rectangle for ${name} in:\n${layout}")
  endif()
  math(EXPR x "(${CMAKE_MATCH_1} + ${CMAKE_MATCH_3} / 2) * 2 / 3" OUTPUT_FORMAT DECIMAL)
  math(EXPR y "(${CMAKE_MATCH_2} + ${CMAKE_MATCH_4} / 2) * 2 / 3" OUTPUT_FORMAT DECIMAL)
  set(${out} "${x} ${y}" PARENT_SCOPE)
endfunction()
# math() takes whole numbers only: drop the fractions first.
string(REGEX REPLACE "\\.[0-9]+" "" layout "${layout}")
centre("Canvas/PlayButton" play)
centre("Canvas/RaceButton" race)
centre("Canvas/Navigation/MenuButton" menu)   # as the pause panel shows it

file(WRITE ${WORK}/events.txt
  "10 click ${play}\n"
  "40 click ${race}\n"
  "80 keydown Up\n"     # revving on the grid: the first race's help, then the lights
  "400 devicereset\n"  # the GL context lost and made anew: the renderer is rebuilt, the race goes on
  "620 keyup Up\n"
  "650 key Escape\n"   # the race pauses
  "690 click ${menu}\n" # race -> menu, through the pause panel's menu button
  "760 key Escape\n"   # menu -> boot screen
  "790 key Escape\n")  # boot screen -> quit
# The 3D view at three quarters of the window's pixels, so that the lost
# context takes the view's own picture with it and the new one makes it again.
set(command ${REVDUEL} --size 1280x720 --render-scale 0.75 --events ${WORK}/events.txt --record ${WORK}/recording.rds)
if(XVFB_RUN)
  set(command ${XVFB_RUN} -a -s "-screen 0 1280x720x24" ${command})
endif()
execute_process(COMMAND ${command} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the window run ended with ${rc}\n${out}\n${err}")
endif()
if(err MATCHES "error:")
  message(FATAL_ERROR "engine errors in the window run:\n${err}")
endif()
if(out MATCHES "no display")
  message(FATAL_ERROR "no window was opened:\n${out}")
endif()

# The recording up to the release of the accelerator: the player's car is moving.
file(READ ${WORK}/recording.rds recording)
string(FIND "${recording}" "release Up\n" cut)
if(cut LESS 0)
  message(FATAL_ERROR "the recording has no release of the accelerator:\n${recording}")
endif()
string(SUBSTRING "${recording}" 0 ${cut} driven)
file(WRITE ${WORK}/driven.rds "${driven}printall PlayerInput\nprint scene\n")
execute_process(COMMAND ${REVDUEL} --headless --script ${WORK}/driven.rds OUTPUT_VARIABLE driven_out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT driven_out MATCHES "scene name=race")
  message(FATAL_ERROR "the replay did not reach the race (${rc}):\n${driven_out}")
endif()
string(REGEX MATCH "PlayerCars/[^\n]* speed=([0-9.]+)" found "${driven_out}")
if(NOT found OR CMAKE_MATCH_1 LESS 5)
  message(FATAL_ERROR "the player's car did not drive away (speed ${CMAKE_MATCH_1} km/h):\n${driven_out}")
endif()

# The whole recording replays to the boot screen without an error.
file(WRITE ${WORK}/replay.rds "${recording}print scene\nprint errors\n")
execute_process(COMMAND ${REVDUEL} --headless --script ${WORK}/replay.rds OUTPUT_VARIABLE replay_out ERROR_VARIABLE replay_err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT replay_out MATCHES "scene name=boot" OR NOT replay_out MATCHES "errors count=0")
  message(FATAL_ERROR "the replay went wrong (${rc}):\n${replay_out}\n${replay_err}")
endif()

# The system ends the app: the frame loop stops and the recording says so in its last line.
file(WRITE ${WORK}/terminate.txt "30 terminate\n")
set(command ${REVDUEL} --size 640x360 --events ${WORK}/terminate.txt --record ${WORK}/terminated.rds)
if(XVFB_RUN)
  set(command ${XVFB_RUN} -a -s "-screen 0 640x360x24" ${command})
endif()
execute_process(COMMAND ${command} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
file(READ ${WORK}/terminated.rds terminated)
if(NOT rc EQUAL 0 OR NOT terminated MATCHES "# ended by the system\n$")
  message(FATAL_ERROR "the run the system ended (${rc}):\n${terminated}\n${err}")
endif()
