#include "app/runner.h"

namespace rd {

void addRaceControlExtensions(RunnerExtensions&) {}

}  // namespace rd
