// `print store`: the two banks of the selection store, one line each, as the
// indices whose flag is true.
#include <ostream>

#include "app/runner.h"
#include "selection/GameStatsSc.h"

namespace rd {

namespace {

void printBank(std::ostream& out, const char* name, const GameStatsSc::Bank& bank) {
    out << name << '=';
    const char* sep = "";
    for (int k = GameStatsSc::Bank::first; k <= GameStatsSc::Bank::last; ++k)
        if (bank[k]) {
            out << sep << k;
            sep = ",";
        }
    out << '\n';
}

}  // namespace

void addSelectionExtensions(RunnerExtensions& ext) {
    ext.printers.push_back({"store", [](Engine&, std::ostream& out) {
                                printBank(out, "player", GameStatsSc::car);
                                printBank(out, "opponent", GameStatsSc::ccar);
                            }});
}

}  // namespace rd
