#include "desktop/fonts.h"

#include <SDL2/SDL.h>

namespace rd::desk {

bool readThroughSdl(const std::string& path, std::vector<unsigned char>& bytes) {
    SDL_RWops* file = SDL_RWFromFile(path.c_str(), "rb");
    if (!file) return false;
    bytes.clear();
    // Read to the end rather than trusting a size: an asset stream may not know it.
    unsigned char chunk[64 * 1024];
    std::size_t got = 0;
    while ((got = SDL_RWread(file, chunk, 1, sizeof chunk)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    SDL_RWclose(file);
    return !bytes.empty();
}

gfx::FontFiles fontFilesThroughSdl() {
#ifdef __ANDROID__
    // Asset names, relative to the package's assets folder.
    return gfx::readFontFiles("DejaVuSans.ttf", "DejaVuSans-Bold.ttf", readThroughSdl);
#else
    return gfx::readFontFiles(gfx::findFont(false), gfx::findFont(true), readThroughSdl);
#endif
}

}  // namespace rd::desk
