/*
 * Parses a text script into a list of frame-stamped SDL events and hands those of a given frame to
 * SDL on request. Reading goes line by line and stops at the first bad one, returning its number
 * and a message; events read before it stay in the list. Pushing scans the whole list and leaves
 * it unchanged, so events of one frame go out in script order and the lines need not be sorted by
 * frame.
 */
#include "desktop/events.h"

#include <sstream>

namespace rd::desk {

std::string EventScript::read(std::istream& in) {
    std::string line;
    for (int n = 1; std::getline(in, line); ++n) {
        // The comment is cut off before any word is read. Without a '#', find returns npos and
        // substr keeps the whole line.
        std::istringstream words(line.substr(0, line.find('#')));
        long frame = 0;
        std::string kind;
        // A missing frame number is accepted for two kinds of line: blank ones, and ones whose
        // first visible character is '#'. A line such as "click 5 5" is an error.
        if (!(words >> frame)) {
            if (words.eof() && line.find_first_not_of(" \t\r", 0) == std::string::npos) continue;
            if (line.find_first_not_of(" \t\r") == line.find('#')) continue;
            return std::to_string(n) + ": expected FRAME KIND ...";
        }
        if (!(words >> kind) || frame < 0) return std::to_string(n) + ": expected FRAME KIND ...";
        SDL_Event e{};
        auto mouse = [&](Uint32 type) {
            int x = 0, y = 0;
            if (!(words >> x >> y)) return false;
            if (type == SDL_MOUSEMOTION) {
                e.type = type;
                e.motion.x = x, e.motion.y = y;
                e.motion.state = 0;
            } else {
                e.type = type;
                e.button.button = SDL_BUTTON_LEFT;
                e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
                e.button.clicks = 1;
                e.button.x = x, e.button.y = y;
            }
            return true;
        };
        auto finger = [&](Uint32 type) {
            long id = 0;
            float x = 0, y = 0;
            if (!(words >> id >> x >> y)) return false;
            e.type = type;
            e.tfinger.fingerId = id;
            e.tfinger.x = x, e.tfinger.y = y;
            e.tfinger.pressure = 1;
            return true;
        };
        auto key = [&](Uint32 type) {
            std::string name;
            if (!(words >> name)) return false;
            // An unknown key name fails here, so it is reported as a bad event.
            const SDL_Keycode k = SDL_GetKeyFromName(name.c_str());
            if (k == SDLK_UNKNOWN) return false;
            e.type = type;
            e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.key.keysym.sym = k;
            // InputMap::key looks at the scancode before the key symbol, so both are filled in.
            e.key.keysym.scancode = SDL_GetScancodeFromKey(k);
            return true;
        };
        bool ok = false;
        if (kind == "mousedown") ok = mouse(SDL_MOUSEBUTTONDOWN);
        else if (kind == "mouseup") ok = mouse(SDL_MOUSEBUTTONUP);
        else if (kind == "mousemove") ok = mouse(SDL_MOUSEMOTION);
        else if (kind == "click") {
            // One line becomes two events: the press is stored here, then e is turned into the
            // release, which the shared push_back below stores with the same frame and position.
            ok = mouse(SDL_MOUSEBUTTONDOWN);
            if (ok) {
                events_.push_back({frame, e});
                e.type = SDL_MOUSEBUTTONUP;
                e.button.state = SDL_RELEASED;
            }
        } else if (kind == "fingerdown") ok = finger(SDL_FINGERDOWN);
        else if (kind == "fingermove") ok = finger(SDL_FINGERMOTION);
        else if (kind == "fingerup") ok = finger(SDL_FINGERUP);
        else if (kind == "keydown") ok = key(SDL_KEYDOWN);
        else if (kind == "keyup") ok = key(SDL_KEYUP);
        else if (kind == "key") {
            ok = key(SDL_KEYDOWN);
            if (ok) {
                events_.push_back({frame, e});
                e.type = SDL_KEYUP;
                e.key.state = SDL_RELEASED;
            }
        } else if (kind == "quit") {
            e.type = SDL_QUIT;
            ok = true;
        } else if (kind == "terminate") {
            e.type = SDL_APP_TERMINATING;
            ok = true;
        } else if (kind == "devicereset") {
            e.type = SDL_RENDER_DEVICE_RESET;
            ok = true;
        }
        // An unknown kind leaves ok false, so it ends here just like missing operands.
        if (!ok) return std::to_string(n) + ": bad event '" + line + "'";
        events_.push_back({frame, e});
    }
    return "";
}

void EventScript::push(long frame) const {
    for (const Timed& t : events_)
        if (t.frame == frame) {
            // SDL_PushEvent takes a non-const pointer and stamps the time on the event, so it gets
            // a copy and the stored one stays as read.
            SDL_Event e = t.event;
            SDL_PushEvent(&e);
        }
}

}  // namespace rd::desk
