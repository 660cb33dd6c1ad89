#include "app/runner.h"

namespace rd {

RunnerExtensions gameRunnerExtensions() {
    RunnerExtensions ext;
    addSelectionExtensions(ext);
    addRaceControlExtensions(ext);
    addVehicleExtensions(ext);
    return ext;
}

}  // namespace rd
