// Runner words for sound: `print audio` lists what is playing, `print clips`
// the clips there are, and `clip NAME FILE` puts a recording in the place of one.
#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "engine/engine.h"
#include "runner/runner.h"
#include "runner/wav.h"
#include "sounddesign/library.h"

namespace rd {

void addAudioCommands(RunnerCommands& table, long long clipBudget) {
    table.push_back(
        {"print audio", "",
         "what is playing: each playing source's clip, volume and pitch; `underruns=`: times the sound "
         "device ran out of fresh sound; `dropped=` (when any): voices beyond the mixer's 128",
         0, 0, [](const RunnerCall& call) {
             Engine& engine = call.engine;
             std::ostream& out = call.out;
             int playing = 0;
             for (const AudioSource* s : engine.liveSources()) playing += s->isPlaying() ? 1 : 0;
             // Underruns: times the sound device ran out of fresh sound (none
             // without a device); dropped voices only when there were any.
             const AudioOutput* output = engine.audioOutput();
             out << "audio playing=" << playing << " underruns=" << (output ? output->underruns() : 0);
             if (output && output->droppedVoices() > 0) out << " dropped=" << output->droppedVoices();
             out << '\n';
             for (const AudioSource* s : engine.liveSources()) {
                 if (!s->isPlaying()) continue;
                 Fields f;
                 f.add("clip", s->clip ? s->clip->name() : std::string("none"))
                     .add("volume", s->volume)
                     .add("pitch", s->pitch);
                 out << "  " << s->object().path() << ' ' << f.str() << '\n';
             }
             return std::string();
         }});
    table.push_back({"print clips", "",
                     "every clip's name, rate, channels and length; then the engine packs not made yet", 0, 0,
                     [](const RunnerCall& call) {
                         const Assets& assets = call.engine.assets();
                         call.out << "clips count=" << assets.clipCount() << '\n';
                         assets.forEachClip([&](const AudioClip& c) {
                             Fields f;
                             f.add("rate", c.rate())
                                 .add("channels", c.channels())
                                 .add("seconds", static_cast<float>(c.length()));
                             call.out << "  " << c.name() << ' ' << f.str() << '\n';
                         });
                         // A pack is made when one of its clips is first looked up; until
                         // then its names are not in the list, but `clip` takes them.
                         std::string later;
                         for (const std::string_view pack : kEnginePackNames) {
                             const std::string prefix = "engine/" + std::string(pack) + '/';
                             bool made = false;
                             assets.forEachClip(
                                 [&](const AudioClip& c) { made = made || c.name().rfind(prefix, 0) == 0; });
                             if (!made) later += ' ' + prefix + "...";
                         }
                         if (!later.empty()) call.out << "  made when first used:" << later << '\n';
                         return std::string();
                     }});
    table.push_back(
        {"clip", "NAME FILE",
         "replaces a clip by a WAV or FLAC recording (sounds pick it up when they are next enabled, "
         "so use it before `load`)",
         2, 2,
         [clipBudget, held = std::make_shared<std::map<std::string, long long>>()](const RunnerCall& call) {
             const auto& args = call.args;
             // Only a clip the game plays can be replaced: a misspelt name would be heard nowhere.
             if (!call.engine.assets().clip(args[0]))
                 return "clip: no clip named " + args[0] + " (`print clips` lists them)";
             // A relative name is the script's own: a script moves with its recordings.
             std::filesystem::path file = args[1];
             if (file.is_relative() && !call.options.baseDir.empty()) file = call.options.baseDir / file;
             // The budget counts what the loaded clips hold now: a clip replaced again frees its share.
             long long holding = 0;
             for (const auto& [name, samples] : *held)
                 if (name != args[0]) holding += samples;
             ClipLimits limits;
             limits.budgetLeft = clipBudget - holding;
             std::string error;
             auto clip = loadAudioClip(file.string(), args[0], error, limits);
             if (!clip) return args[1] + ": " + error;
             (*held)[args[0]] = static_cast<long long>(clip->samples().size());
             call.engine.assets().addClip(std::move(clip));
             return std::string();
         }});
}

}  // namespace rd
