# scripts/check-arrows.sh passes the repository and names each include across
# an arrow in a small tree made for the purpose, by file and line.
set(tree ${CMAKE_CURRENT_BINARY_DIR}/arrows-tree)
file(REMOVE_RECURSE ${tree})
file(WRITE ${tree}/carsound/Fine.h "#pragma once\n#include <vector>\n#include \"platform/audio.h\"\n#include \"carsound/Other.h\"\n")
file(WRITE ${tree}/carsound/Wrong.cpp "#include \"carsound/Wrong.h\"\n#include \"scenes/scenes.h\"\n")
file(WRITE ${tree}/engine/sound.cpp "// a device library in the core\n#include <sndfile.h>\n")
file(WRITE ${tree}/scenes/draw.cpp "#include <GLES3/gl3.h>\n")
file(WRITE ${tree}/vehicle/local.cpp "#include \"local.h\"\n")
file(WRITE ${tree}/runner/wav.cpp "#include <sndfile.h>\n#include \"scenes/scenes.h\"\n")
file(WRITE ${tree}/runner/up.cpp "#include \"desktop/frontend.h\"\n")
file(WRITE ${tree}/desktop/up.cpp "#include \"app/options.h\"\n")

execute_process(COMMAND ${SCRIPT} OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the repository crosses an arrow:\n${err}")
endif()

execute_process(COMMAND ${SCRIPT} ${tree} OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
file(REMOVE_RECURSE ${tree})
if(rc EQUAL 0)
  message(FATAL_ERROR "the made-up tree passed:\n${err}")
endif()
foreach(expected "carsound/Wrong.cpp:2: carsound/ may not include scenes/" "engine/sound.cpp:2: device library sndfile"
                 "scenes/draw.cpp:1: device library GLES"
                 "vehicle/local.cpp:1: include \"local.h\" by its folder"
                 "runner/up.cpp:1: runner/ may not include desktop/" "desktop/up.cpp:1: desktop/ may not include app/")
  string(FIND "${err}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "not reported: ${expected}\n--- reported ---\n${err}")
  endif()
endforeach()
foreach(unexpected "Fine.h" "runner/wav.cpp")
  string(FIND "${err}" "${unexpected}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "reported although allowed: ${unexpected}\n--- reported ---\n${err}")
  endif()
endforeach()
