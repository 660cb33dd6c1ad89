#include "app/runner.h"

#include <istream>
#include <ostream>

#include "engine/engine.h"

namespace rd {

int runScript(Engine&, std::istream&, const std::string&, std::ostream&, std::ostream&, const RunnerOptions&,
              const RunnerExtensions&) {
    return 0;
}

}  // namespace rd
