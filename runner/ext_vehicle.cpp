// Runner words of the vehicle package: holding the driving keys, and the
// autopilot that races the player's car.
#include <ostream>

#include "engine/engine.h"
#include "platform/driver.h"
#include "platform/keyboard.h"
#include "platform/vehicle.h"
#include "runner/runner.h"

namespace rd {

namespace {

bool isDrivingKey(Key k) {
    return k == Key::Up || k == Key::Down || k == Key::Left || k == Key::Right || k == Key::Space ||
           k == Key::Shift;
}

RunnerCommand keyCommand(const std::string& name, const std::string& help, bool down) {
    return {name, "KEY", help, 1, 1, [down](const RunnerCall& call) -> std::string {
                const std::string& arg = call.args[0];
                const auto key = keyFromName(arg);
                if (!key || !isDrivingKey(*key))
                    return "not a driving key: " + arg + " (Up, Down, Left, Right, Space, Shift)";
                if (down) call.engine.keyboard().hold(*key);
                else call.engine.keyboard().release(*key);
                return "";
            }};
}

/// The first racing driver anywhere below `o` (inactive objects too) that drives no player's car.
const RacingDriver* opponentDriver(const SceneObject& o) {
    if (!o.getComponent<PlayerInput>())
        if (const Ref<RacingDriver> driver = o.getComponent<RacingDriver>()) return driver.get();
    for (int i = 0; i < o.childCount(); ++i)
        if (const RacingDriver* d = opponentDriver(*o.child(i))) return d;
    return nullptr;
}

/// Every active car the player drives: its controller and its player input.
template <class F>
void forEachPlayerCar(const SceneObject& o, F&& f) {
    if (!o.activeInHierarchy()) return;
    const Ref<PlayerInput> input = o.getComponent<PlayerInput>();
    if (const Ref<VehicleController> car = o.getComponent<VehicleController>(); car && input) f(*car, input);
    for (int i = 0; i < o.childCount(); ++i) forEachPlayerCar(*o.child(i), f);
}

/// `autopilot on|off`: the player's car raced by the opponent's driver code, at
/// the opponent's difficulty, or handed back to the player's keys and buttons.
/// Delivered in the next frame's event step, as a scene just loaded is there then.
std::string autopilot(const RunnerCall& call) {
    const std::string& arg = call.args[0];
    if (arg != "on" && arg != "off") return "autopilot takes on or off, not " + arg;
    const bool on = arg == "on";
    Engine& engine = call.engine;
    call.queueEvent([&engine, on]() -> std::string {
        const SceneObject& root = engine.sceneRoot();
        const RacingDriver* opponent = opponentDriver(root);
        const Difficulty difficulty = opponent ? opponent->difficulty : Difficulty::Normal;
        int cars = 0;
        for (int i = 0; i < root.childCount(); ++i)
            forEachPlayerCar(*root.child(i), [&](VehicleController& car, const Ref<PlayerInput>& input) {
                ++cars;
                if (!on) {
                    car.setControlSource(input);
                    return;
                }
                Ref<RacingDriver> driver = car.object().getComponent<RacingDriver>();
                if (!driver) driver = car.object().addComponent<RacingDriver>();
                driver->difficulty = difficulty;
                // A wander of its own, not the opponent's: the two cars do not shadow each other.
                driver->seed = 2;
                car.setControlSource(driver);
            });
        return cars == 0 ? "autopilot: no car of the player's in the scene" : "";
    });
    return "";
}

}  // namespace

void addVehicleCommands(RunnerCommands& table) {
    table.push_back(keyCommand("hold",
                               "holds a driving key from the next frame on: `Up`, `Down`, `Left`, `Right`, "
                               "`Space` (hand brake), `Shift` (boost)",
                               true));
    table.push_back(keyCommand("release", "lets a held driving key go", false));
    table.push_back(
        {"autopilot", "on|off",
         "the player's car raced by the opponent's driver at the opponent's difficulty (`off`: the "
         "player drives again)",
         1, 1, autopilot});
}

}  // namespace rd
