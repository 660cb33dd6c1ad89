// The built-in demo play-through: a runner script with narration.
#include <sstream>

#include "engine/engine.h"
#include "runner/runner.h"

namespace rd {

namespace {

// Plays a fixed script through the same runScript that serves other scripts, so the demo has no
// control code of its own. The text is one command per line and its order matters: clicks that
// change the scene are followed by `frames 2`, as the click is delivered in the first frame and
// the load is carried out in the second. Later lines build on earlier ones: car 1 plus four
// presses gives car 5, which is why the race part prints Car05, and a changed number of clicks
// would need changed paths. A key held by `hold Up` stays down across the lines until its `release
// Up`.
const char* const kDemo = R"(say revduel: a demo play-through, headless.
say
say -- The title screen. The advertising service initialises and loads its first advert.
load boot
seconds 1
print ads
click Canvas/PlayButton
frames 2
say
say -- The garage menu: car 1 against car 1 until you step them. The music plays here.
print scene
print store
seconds 2
say Four presses step your car to car 5; two presses step the opponent back to car 60.
click Canvas/NextCarButton
seconds 0.4
click Canvas/NextCarButton
seconds 0.4
click Canvas/NextCarButton
seconds 0.4
click Canvas/NextCarButton
seconds 0.4
click Canvas/PrevOpponentButton
seconds 0.4
click Canvas/PrevOpponentButton
seconds 1
print store
print Showroom/Player/Car05
print Showroom/Opponent/Car60
say
say -- To the race. Only the two chosen cars are on the grid; the opponent waits one second.
click Canvas/RaceButton
frames 2
print lineup
seconds 1.1
print lineup
seconds 0.5
say
say -- Full throttle: the gearbox shifts up and the engine sound follows the car.
hold Up
seconds 5
print PlayerCars/Car05
print PlayerCars/Car05/EngineSounds/Pack6/Exterior
print OpponentStart/Opponents/Car60/EngineSounds/Pack/Exterior
say Lift off: the crackle fires after its start delay.
release Up
seconds 0.55
print PlayerCars/Car05/EngineSounds/Pack6/Exterior/Crackle
seconds 0.7
say
say -- The camera: C goes chase, top-down, cockpit. In the cockpit the interior recording is heard.
hold Up
key C
frames 1
key C
seconds 3
print MainCamera
print PlayerCars/Car05/EngineSounds/Pack6
print PlayerCars/Car05/EngineSounds/Pack6/Interior
key C
seconds 1
say
say -- Another sound pack while driving, from the Sound drawer: pack 2, the V8.
click Canvas/SoundButton
click PlayerCars/Car05/SoundPanel/Pack2
click Canvas/SoundButton
seconds 3
print PlayerCars/Car05/EngineSounds/Pack2/Exterior
say
say -- Slow motion: time runs at 0.3, physics and waits with it.
click Canvas/Speed/SlowButton
seconds 3
print time
print PlayerCars/Car05
click Canvas/Speed/FastButton
frames 1
print time
release Up
seconds 1.5
print audio
say
say -- Restart: the first start showed the plain buttons; the second offers the ad break.
click Canvas/Navigation/RestartButton
frames 2
print Canvas/Navigation
print Canvas/Navigation/RestartAdsButton
click Canvas/Navigation/RestartAdsButton
frames 2
print ads
print lineup
say The advert is on screen across the reload; the same two cars are back, and the counter starts over.
seconds 4
print ads
print Canvas/Navigation
say
say -- Back to the menu and into the sound lab.
click Canvas/Navigation/MenuButton
frames 2
print store
click Canvas/SoundLabButton
frames 2
print scene
say Hold the gas pedal for two seconds, then let go.
down Canvas/GasPedalButton
seconds 2
print Canvas/RpmText
up Canvas/GasPedalButton
seconds 1
print Canvas/RpmText
say The V8 pack, the interior view, wind noise at clip 2.
click Canvas/PackButtons/Pack2
toggle Canvas/ViewToggle on
toggle Canvas/WindToggle on
frames 1
click Canvas/WindNext
down Canvas/GasPedalButton
seconds 2
up Canvas/GasPedalButton
seconds 1
print Canvas/WindText
print Panel
click Canvas/BackButton
frames 2
print scene
print errors
say
say That was revduel. ./play --wav demo.wav renders all of it to a sound file.
)";

}  // namespace

// Plays the script on the engine it is given and hands back runScript's status unchanged;
// runMonkey reads a 2 there as a stop at a refused line. Nothing is reset here, before or after,
// so the engine keeps whatever state the script leaves.
int runDemo(Engine& engine, std::ostream& out, std::ostream& err, const RunnerOptions& options) {
    // The stream holds its own copy of the text and starts at its beginning on each call. It is a
    // local, so it lasts just as long as the runScript call that reads it.
    std::istringstream script(kDemo);
    return runScript(engine, script, "demo", out, err, options);
}

}  // namespace rd
