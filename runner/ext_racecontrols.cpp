// `print ads`: the advertising service's state, then its failure log.
// `fail-ads load|show|init on|off`: makes the simulated network fail (or not).
// `skip-ad`: ends the advert on screen as a skip.
#include <ostream>

#include "ads/service.h"
#include "engine/engine.h"
#include "runner/runner.h"

namespace rd {

namespace {

// Shows the state of the engine's advertising service and steers it from a script. Each command
// fetches the service from the engine anew and acts at once, with nothing queued for a later
// frame. Faults are set as switches on the simulated provider, and their effect can be followed in
// the counters and log that the print command writes.
std::string list(const std::vector<std::string>& items) {
    std::string s;
    for (const std::string& item : items) s += (s.empty() ? "" : ",") + item;
    // A dash keeps the field from being blank: no items give "-", two items a and b give "a,b".
    return s.empty() ? "-" : s;
}

std::string printAds(const RunnerCall& call) {
    std::ostream& out = call.out;
    const AdService& ads = AdService::of(call.engine);
    out << "ads initialised=" << ads.initialised() << " testMode=" << ads.testMode()
        << " loaded=" << ads.loadsCompleted() << " ready=" << list(ads.readyPlacements())
        << " showsRequested=" << ads.showsRequested() << " dropped=" << ads.showsDropped()
        << " showsCompleted=" << ads.showsCompleted() << " failures=" << ads.failures()
        << " onScreen=" << (ads.onScreen().empty() ? "-" : ads.onScreen()) << '\n';
    // The log follows the state line, one prefixed line per entry, and is left as it was, so a
    // second print repeats it.
    for (const std::string& line : ads.log()) out << "ads log: " << line << '\n';
    return "";
}

std::string failAds(const RunnerCall& call) {
    const auto& args = call.args;
    SimulatedAdProvider* network = AdService::of(call.engine).simulated();
    // Null when another provider is in use; there is then no switch to set.
    if (!network) return "fail-ads: the simulated network is not in use";
    if (args[1] != "on" && args[1] != "off") return "usage: fail-ads load|show|init on|off";
    const bool on = args[1] == "on";
    // The three switches are independent and stay set until turned off: `fail-ads load on` and
    // then `fail-ads show on` leaves both on. The monkey builds its lines from these same three
    // words, so a renamed one must change there too.
    if (args[0] == "load") network->failLoad = on;
    else if (args[0] == "show") network->failShow = on;
    else if (args[0] == "init") network->failInit = on;
    else return "fail-ads: unknown request '" + args[0] + "' (load, show or init)";
    return "";
}

}  // namespace

void addRaceControlCommands(RunnerCommands& table) {
    table.push_back({"print ads", "",
                     "the advertising service: initialised, loaded, shows requested and completed, failures, "
                     "advert on screen",
                     0, 0, printAds});
    table.push_back({"fail-ads", "load|show|init on|off", "makes the simulated advert provider fail (or not)",
                     2, 2, failAds});
    // Answers with an empty string whether or not an advert was showing; the monkey checks
    // onScreen() before it uses this.
    table.push_back({"skip-ad", "", "skips the advert on screen", 0, 0, [](const RunnerCall& call) {
                         AdService::of(call.engine).skip();
                         return std::string();
                     }});
}

}  // namespace rd
