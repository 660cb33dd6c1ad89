// Runner words for sound: `print audio` lists what is playing, and
// `clip NAME FILE` puts a recording in the place of a clip.
#include <ostream>

#include "app/runner.h"
#include "app/wav.h"
#include "engine/engine.h"

namespace rd {

// Adds both sound commands to the runner's table. Each handler returns an empty string on success
// and the error text otherwise.
void addAudioCommands(RunnerCommands& table) {
    table.push_back({"print audio", "", "what is playing: each playing source's clip, volume and pitch", 0, 0,
                     [](const RunnerCall& call) {
                         Engine& engine = call.engine;
                         std::ostream& out = call.out;
                         int playing = 0;
                         // A separate pass, because the count is printed ahead of the sources it
                         // covers.
                         for (const AudioSource* s : engine.liveSources()) playing += s->isPlaying() ? 1 : 0;
                         out << "audio playing=" << playing << '\n';
                         for (const AudioSource* s : engine.liveSources()) {
                             if (!s->isPlaying()) continue;
                             Fields f;
                             // A source can be playing with no clip set, so the pointer is checked
                             // before its name is read.
                             f.add("clip", s->clip ? s->clip->name() : std::string("none"))
                                 .add("volume", s->volume)
                                 .add("pitch", s->pitch);
                             out << "  " << s->object().path() << ' ' << f.str() << '\n';
                         }
                         return std::string();
                     }});
    table.push_back(
        {"clip", "NAME FILE",
         "replaces a clip by a WAV or FLAC recording (sounds pick it up when they are next enabled, "
         "so use it before `load`)",
         2, 2, [](const RunnerCall& call) {
             const auto& args = call.args;
             std::string error;
             // The arguments swap places here: the user types the clip's name first, while the
             // loader takes the file first.
             auto clip = loadAudioClip(args[1], args[0], error);
             // Returning before addClip leaves the existing clip in place when the recording
             // cannot be loaded.
             if (!clip) return args[1] + ": " + error;
             call.engine.assets().addClip(std::move(clip));
             return std::string();
         }});
}

}  // namespace rd
