// `print store`: the two banks of the selection store, one line each, as the
// indices whose flag is true.
// `print lineup`: the race scene's cars that its line-up switched on, and
// whether each is live (the opponent only after its start delay).
#include <ostream>

#include "engine/engine.h"
#include "runner/runner.h"
#include "selection/GameStatsSc.h"
#include "selection/ManagerGameSC.h"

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

void printCars(std::ostream& out, const char* name, const ManagerGameSC::Cars& cars) {
    out << ' ' << name << '=';
    const char* sep = "";
    bool live = false;
    for (int k = ManagerGameSC::Cars::first; k <= ManagerGameSC::Cars::last; ++k)
        if (cars[k] && cars[k]->activeSelf()) {
            out << sep << k;
            sep = ",";
            live = live || cars[k]->activeInHierarchy();
        }
    out << ' ' << name << "Live=" << live;
}

std::string printLineUp(const RunnerCall& call) {
    std::ostream& out = call.out;
    const Component* found =
        call.engine.firstActive([](Component& c) { return dynamic_cast<ManagerGameSC*>(&c) != nullptr; });
    if (!found) {
        out << "lineup none\n";
        return "";
    }
    const auto& lineUp = static_cast<const ManagerGameSC&>(*found);
    out << "lineup";
    printCars(out, "player", lineUp.araba);
    printCars(out, "opponent", lineUp.aaraba);
    out << '\n';
    return "";
}

}  // namespace

void addSelectionCommands(RunnerCommands& table) {
    table.push_back({"print store", "",
                     "the selection store: `player=` and `opponent=` with the indices whose flag is true", 0,
                     0, [](const RunnerCall& call) {
                         printBank(call.out, "player", GameStatsSc::car);
                         printBank(call.out, "opponent", GameStatsSc::ccar);
                         return std::string();
                     }});
    table.push_back({"print lineup", "", "which race cars the line-up switched on, and whether each is live",
                     0, 0, printLineUp});
}

}  // namespace rd
