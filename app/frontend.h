#pragma once
// The program's way to the desktop front end (desktop/module.h): made on first
// use, from the module beside the program or, where the front end is linked in,
// from the program itself. Until then a run has loaded none of its libraries.
#include <memory>
#include <string>

#include "desktop/module.h"

namespace rd::gfx {
class SceneObserver;
}

namespace rd {

class FrontEndLoader {
public:
    /// Screenshots of `width` x `height` pixels with the 3D view at `renderScale`
    /// (0: that size's default), drawing what `observer` notes.
    FrontEndLoader(int width, int height, float renderScale, const gfx::SceneObserver* observer)
        : width_(width), height_(height), renderScale_(renderScale), observer_(observer) {}
    /// The front end, loaded on the first call; null, with `why` set, when it cannot be.
    desk::FrontEnd* get(std::string& why);
    /// The same, as the runner's `screenshot` takes it.
    desk::FrontEndSource source() {
        return [this](std::string& why) { return get(why); };
    }

private:
    int width_, height_;
    float renderScale_;
    const gfx::SceneObserver* observer_;
    bool tried_ = false;
    std::string why_;
    std::unique_ptr<desk::FrontEnd> frontEnd_;
};

}  // namespace rd
