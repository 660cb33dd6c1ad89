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
file(WRITE ${tree}/app/linked.cpp "#include <SDL2/SDL.h>\n#include \"desktop/window.h\"\n#include \"desktop/module.h\"\n")
# The front end draws the components made for drawing, never a scene or a behaviour.
file(WRITE ${tree}/render/draws.cpp "#include \"platform/drawing.h\"\n#include \"engine/engine.h\"\n")
file(WRITE ${tree}/render/game.cpp "#include \"platform/ui.h\"\n#include \"scenes/carmodel.h\"\n#include \"carsound/DemoController.h\"\n")
file(WRITE ${tree}/desktop/game.cpp "#include \"runner/recorder.h\"\n#include \"ads/service.h\"\n")

include(${CMAKE_CURRENT_LIST_DIR}/lint_check.cmake)
check_lint(${SCRIPT} ${tree} "crosses an arrow"
  "carsound/Wrong.cpp:2: carsound/ may not include scenes/;engine/sound.cpp:2: device library sndfile;scenes/draw.cpp:1: device library GLES;vehicle/local.cpp:1: include \"local.h\" by its folder;runner/up.cpp:1: runner/ may not include desktop/;desktop/up.cpp:1: desktop/ may not include app/;render/game.cpp:2: render/ may not include scenes/;render/game.cpp:3: render/ may not include carsound/;desktop/game.cpp:2: desktop/ may not include ads/;app/linked.cpp:1: app/ links no device library;app/linked.cpp:2: app/ reaches the front end through desktop/module.h only"
  "Fine.h;runner/wav.cpp;render/draws.cpp;desktop/game.cpp:1;app/linked.cpp:3")
