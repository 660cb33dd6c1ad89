// Runner words of the vehicle package: holding the driving keys.
#include <ostream>

#include "app/runner.h"
#include "engine/engine.h"
#include "platform/keyboard.h"

namespace rd {

namespace {

// The keys accepted here are also spelled out in keyCommand()'s error message and in the help of
// `hold`; keep the three in step.
bool isDrivingKey(Key k) {
    return k == Key::Up || k == Key::Down || k == Key::Left || k == Key::Right || k == Key::Space ||
           k == Key::Shift;
}

// Builds both words from one body. The flag is captured by value because the lambda lives on in
// the table after this call returns.
RunnerCommand keyCommand(const std::string& name, const std::string& help, bool down) {
    return {name, "KEY", help, 1, 1, [down](const RunnerCall& call) -> std::string {
                const std::string& arg = call.args[0];
                const auto key = keyFromName(arg);
                // The empty result for an unknown name must be tested first, before the key is
                // dereferenced.
                if (!key || !isDrivingKey(*key))
                    return "not a driving key: " + arg + " (Up, Down, Left, Right, Space, Shift)";
                if (down) call.engine.keyboard().hold(*key);
                else call.engine.keyboard().release(*key);
                return "";
            }};
}

}  // namespace

void addVehicleCommands(RunnerCommands& table) {
    table.push_back(keyCommand("hold",
                               "holds a driving key from the next frame on: `Up`, `Down`, `Left`, `Right`, "
                               "`Space` (hand brake), `Shift` (boost)",
                               true));
    table.push_back(keyCommand("release", "lets a held driving key go", false));
}

}  // namespace rd
