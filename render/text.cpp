#include "render/text.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <vector>

namespace rd::gfx {

std::string findFont(bool bold) {
    if (const char* forced = std::getenv("REVDUEL_FONT"); forced && *forced && !bold) return forced;
    const char* name = bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf";
    std::vector<std::string> roots;
    const char* dataDirs = std::getenv("XDG_DATA_DIRS");
    std::istringstream dirs(dataDirs && *dataDirs ? dataDirs : "/usr/local/share:/usr/share");
    for (std::string d; std::getline(dirs, d, ':');)
        if (!d.empty()) roots.push_back(d + "/fonts");
    for (const std::string& root : roots) {
        for (const char* sub : {"/truetype/dejavu/", "/TTF/", "/dejavu/", "/"}) {
            const std::filesystem::path p = root + sub + name;
            std::error_code ec;
            if (std::filesystem::is_regular_file(p, ec)) return p.string();
        }
    }
    if (const char* forced = std::getenv("REVDUEL_FONT"); forced && *forced) return forced;
    return "";
}

TextCache::TextCache() {
    glGenTextures(1, &atlas_);
    glBindTexture(GL_TEXTURE_2D, atlas_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kAtlasSize, kAtlasSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    resetAtlas();
    if (!TTF_WasInit() && TTF_Init() != 0) {
        error_ = std::string("SDL_ttf: ") + TTF_GetError();
        return;
    }
    regularPath_ = findFont(false);
    boldPath_ = findFont(true);
    if (boldPath_.empty()) boldPath_ = regularPath_;
    if (regularPath_.empty()) {
        error_ = "no DejaVu Sans font found (install fonts-dejavu-core or set REVDUEL_FONT)";
        return;
    }
    regular_ = font(16, false);
    if (!regular_) error_ = regularPath_ + ": " + TTF_GetError();
}

void TextCache::resetAtlas() {
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (!it->second.own) it = entries_.erase(it);
        else ++it;
    }
    // A white 4 x 4 block in the corner for the flat shapes.
    const std::vector<unsigned char> white(4 * 4 * 4, 255);
    glBindTexture(GL_TEXTURE_2D, atlas_);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 4, 4, GL_RGBA, GL_UNSIGNED_BYTE, white.data());
    shelfX_ = 6, shelfY_ = 0, shelfH_ = 4;
}

bool TextCache::place(int w, int h, int& x, int& y) {
    // Shelves: left to right, a new shelf below when a row is full. One texel
    // of space round each picture keeps filtering from bleeding between them.
    if (w + 2 > kAtlasSize || h + 2 > kAtlasSize) return false;
    if (shelfX_ + w + 2 > kAtlasSize) {
        shelfY_ += shelfH_ + 2;
        shelfX_ = 0;
        shelfH_ = 0;
    }
    if (shelfY_ + h + 2 > kAtlasSize) return false;
    x = shelfX_ + 1;
    y = shelfY_ + 1;
    shelfX_ += w + 2;
    shelfH_ = std::max(shelfH_, h);
    return true;
}

TextCache::~TextCache() {
    for (auto& [key, e] : entries_)
        if (e.own) glDeleteTextures(1, &e.texture.id);
    if (atlas_) glDeleteTextures(1, &atlas_);
    for (auto& [key, f] : fonts_) TTF_CloseFont(f);
}

TTF_Font* TextCache::font(int pixels, bool bold) {
    auto it = fonts_.find({pixels, bold});
    if (it != fonts_.end()) return it->second;
    TTF_Font* f = TTF_OpenFont((bold ? boldPath_ : regularPath_).c_str(), pixels);
    if (f) TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
    fonts_[{pixels, bold}] = f;
    return f;
}

const Texture& TextCache::get(const std::string& text, int pixels, bool bold) {
    static const Texture none;
    if (!regular_ || text.empty()) return none;
    auto key = std::make_tuple(text, pixels, bold);
    auto it = entries_.find(key);
    if (it != entries_.end()) {
        it->second.lastUsed = frame_;
        return it->second.texture;
    }
    TTF_Font* f = font(pixels, bold);
    if (!f) return none;
    SDL_Surface* rendered = TTF_RenderUTF8_Blended(f, text.c_str(), SDL_Color{255, 255, 255, 255});
    if (!rendered) return none;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ABGR8888, 0);
    SDL_FreeSurface(rendered);
    if (!rgba) return none;
    Entry e;
    e.lastUsed = frame_;
    e.texture.width = rgba->w;
    e.texture.height = rgba->h;
    int ax = 0, ay = 0;
    glPixelStorei(GL_UNPACK_ROW_LENGTH, rgba->pitch / 4);
    if (place(rgba->w, rgba->h, ax, ay)) {
        e.texture.id = atlas_;
        glBindTexture(GL_TEXTURE_2D, atlas_);
        glTexSubImage2D(GL_TEXTURE_2D, 0, ax, ay, rgba->w, rgba->h, GL_RGBA, GL_UNSIGNED_BYTE, rgba->pixels);
        const float size = kAtlasSize;
        e.texture.u0 = static_cast<float>(ax) / size;
        e.texture.v0 = static_cast<float>(ay) / size;
        e.texture.u1 = static_cast<float>(ax + rgba->w) / size;
        e.texture.v1 = static_cast<float>(ay + rgba->h) / size;
    } else {
        e.own = true;
        glGenTextures(1, &e.texture.id);
        glBindTexture(GL_TEXTURE_2D, e.texture.id);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, rgba->w, rgba->h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba->pixels);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    SDL_FreeSurface(rgba);
    return entries_.emplace(std::move(key), e).first->second.texture;
}

void TextCache::endFrame(int frames) {
    ++frame_;
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->second.own && frame_ - it->second.lastUsed > frames) {
            glDeleteTextures(1, &it->second.texture.id);
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
    // The atlas's space is not given back text by text: once three quarters of
    // it are used it starts afresh, and the next frame renders what it shows again.
    if (shelfY_ > kAtlasSize * 3 / 4) resetAtlas();
}

float drawText(Batch2D& batch, TextCache& cache, const std::string& text, float x, float y, float pixels,
               Color color, bool bold, float align) {
    const Texture& t = cache.get(text, std::max(6, static_cast<int>(std::lround(pixels))), bold);
    if (!t.id) return 0;
    const float w = static_cast<float>(t.width), h = static_cast<float>(t.height);
    batch.image(t, std::round(x - w * align), std::round(y), w, h, color);
    cache.noteDrawn({text, std::round(x - w * align), std::round(y), w, h});
    return w;
}

}  // namespace rd::gfx
