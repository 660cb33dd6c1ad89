// `print ads`: the advertising service's state, then its failure log.
// `fail-ads load|show|init on|off`: makes the simulated network fail (or not).
// `skip-ad`: ends the advert on screen as a skip.
#include <ostream>

#include "ads/AdService.h"
#include "app/runner.h"
#include "engine/engine.h"

namespace rd {

namespace {

// Joins the items with commas and no spaces, as in "a,b"; an empty list gives "-", so the field is
// never blank in the output.
std::string list(const std::vector<std::string>& items) {
    std::string s;
    for (const std::string& item : items) s += (s.empty() ? "" : ",") + item;
    return s.empty() ? "-" : s;
}

void printAds(Engine& engine, std::ostream& out) {
    AdService& ads = AdService::of(engine);
    // Brings the state up to the current time first, so answers already due are counted in what is
    // printed.
    ads.update();
    out << "ads initialised=" << ads.initialised() << " testMode=" << ads.testMode()
        << " loaded=" << ads.loadsCompleted() << " ready=" << list(ads.readyPlacements())
        << " showsRequested=" << ads.showsRequested() << " dropped=" << ads.showsDropped()
        << " showsCompleted=" << ads.showsCompleted() << " failures=" << ads.failures()
        << " onScreen=" << (ads.onScreen().empty() ? "-" : ads.onScreen()) << '\n';
    for (const std::string& line : ads.log()) out << "ads log: " << line << '\n';
}

// Sets one of the simulated network's failure flags, which stays set until changed again. A flag
// is read when a request is made, so those already queued keep their outcome.
std::string failAds(Engine& engine, const std::vector<std::string>& args, std::ostream&) {
    // Null when another provider is plugged in, which has no such flags to set.
    SimulatedAdProvider* network = AdService::of(engine).simulated();
    if (!network) return "fail-ads: the simulated network is not in use";
    if (args.size() != 2 || (args[1] != "on" && args[1] != "off")) return "usage: fail-ads load|show|init on|off";
    const bool on = args[1] == "on";
    if (args[0] == "load") network->failLoad = on;
    else if (args[0] == "show") network->failShow = on;
    else if (args[0] == "init") network->failInit = on;
    else return "fail-ads: unknown request '" + args[0] + "' (load, show or init)";
    return "";
}

}  // namespace

// Registers the advert printer and two commands; both commands return an empty string on success
// and a message otherwise.
void addRaceControlExtensions(RunnerExtensions& ext) {
    ext.printers.push_back({"ads", printAds});
    ext.commands.push_back({"fail-ads", failAds});
    ext.commands.push_back({"skip-ad", [](Engine& engine, const std::vector<std::string>& args, std::ostream&) {
                                if (!args.empty()) return std::string("usage: skip-ad");
                                // With no advert on screen this still succeeds quietly, and it
                                // also runs an update of the service.
                                AdService::of(engine).skip();
                                return std::string();
                            }});
}

}  // namespace rd
