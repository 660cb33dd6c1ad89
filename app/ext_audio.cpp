// Runner words for sound: `print audio` lists what is playing, and
// `clip NAME FILE` puts a recording in the place of a clip.
#include <ostream>

#include "app/runner.h"
#include "app/wav.h"
#include "engine/engine.h"

namespace rd {

void addAudioExtensions(RunnerExtensions& ext) {
    ext.printers.push_back({"audio", [](Engine& engine, std::ostream& out) {
        int playing = 0;
        for (const AudioSource* s : engine.liveSources()) playing += s->isPlaying() ? 1 : 0;
        out << "audio playing=" << playing << '\n';
        for (const AudioSource* s : engine.liveSources()) {
            if (!s->isPlaying()) continue;
            Fields f;
            f.add("clip", s->clip ? s->clip->name() : std::string("none")).add("volume", s->volume).add("pitch", s->pitch);
            out << "  " << s->object().path() << ' ' << f.str() << '\n';
        }
    }});
    ext.commands.push_back({"clip", [](Engine& engine, const std::vector<std::string>& args, std::ostream&) {
        if (args.size() != 2) return std::string("clip needs a clip name and a sound file");
        std::string error;
        auto clip = loadAudioClip(args[1], args[0], error);
        if (!clip) return args[1] + ": " + error;
        engine.assets().addClip(std::move(clip));
        return std::string();
    }});
}

}  // namespace rd
