// Runner words of the vehicle package: holding the driving keys.
//
//   hold KEY      the key stays down from the next frame on (Up, Down, Left,
//                 Right, Space hand brake, Shift boost)
//   release KEY   lets it go
#include <ostream>

#include "app/runner.h"
#include "engine/engine.h"
#include "platform/keyboard.h"

namespace rd {

namespace {

bool isDrivingKey(Key k) {
    return k == Key::Up || k == Key::Down || k == Key::Left || k == Key::Right || k == Key::Space || k == Key::Shift;
}

RunnerExtensions::Command keyCommand(const std::string& name, bool down) {
    return {name, [name, down](Engine& engine, const std::vector<std::string>& args, std::ostream&) -> std::string {
                if (args.size() != 1) return "usage: " + name + " Up|Down|Left|Right|Space|Shift";
                const auto key = keyFromName(args[0]);
                if (!key || !isDrivingKey(*key)) return "not a driving key: " + args[0] + " (Up, Down, Left, Right, Space, Shift)";
                if (down) engine.keyboard().hold(*key);
                else engine.keyboard().release(*key);
                return "";
            }};
}

}  // namespace

void addVehicleExtensions(RunnerExtensions& ext) {
    ext.commands.push_back(keyCommand("hold", true));
    ext.commands.push_back(keyCommand("release", false));
}

}  // namespace rd
