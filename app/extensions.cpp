/*
 * Collects the separate groups of runner extensions into one value for the caller.
 */
#include "app/runner.h"

namespace rd {

RunnerExtensions gameRunnerExtensions() {
    RunnerExtensions ext;
    addSelectionExtensions(ext);
    addRaceControlExtensions(ext);
    addVehicleExtensions(ext);
    addAudioExtensions(ext);
    return ext;
}

}  // namespace rd
