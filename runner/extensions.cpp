/*
 * Builds the runner's full command table: the core words first, then each package's words
 * appended.
 */
#include "runner/runner.h"

namespace rd {

RunnerCommands gameRunnerCommands() {
    RunnerCommands table = coreRunnerCommands();
    addSelectionCommands(table);
    addRaceControlCommands(table);
    addVehicleCommands(table);
    addRaceCommands(table);
    addAudioCommands(table);
    return table;
}

}  // namespace rd
