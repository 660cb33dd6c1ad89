#include "app/runner.h"

namespace rd {

void addSelectionExtensions(RunnerExtensions&) {}

}  // namespace rd
