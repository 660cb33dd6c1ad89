#include <ostream>

#include "app/runner.h"
#include "engine/engine.h"

namespace rd {

int runDemo(Engine&, std::ostream&, std::ostream&, const RunnerOptions&) { return 0; }

}  // namespace rd
