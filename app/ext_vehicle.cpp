#include "app/runner.h"

namespace rd {

void addVehicleExtensions(RunnerExtensions&) {}

}  // namespace rd
