/*
 * Turns strings into textures for the 2D batch and keeps them from frame to frame. drawText asks
 * get for a text; on a miss get has a Face rasterise it, widens the coverage to RGBA and uploads
 * it where place finds room in the shared atlas, or else into a separate texture. endFrame moves
 * the frame counter on, which ages the separate textures, and may empty the atlas, so it belongs
 * after the batch has drawn what was queued. Construction, drawing and destruction all call OpenGL
 * and need its context current.
 */
#include "render/text.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace rd::gfx {

// The atlas and its white block are made before the fonts are asked for, so flat shapes can still
// be drawn when no face loads.
TextCache::TextCache(const FontSource& source) {
    glGenTextures(1, &atlas_);
    glBindTexture(GL_TEXTURE_2D, atlas_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kAtlasSize, kAtlasSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    resetAtlas();
    // Calling an empty std::function would throw, so a missing source becomes an ordinary error.
    FontFiles files = source ? source() : FontFiles{{}, {}, "no font source"};
    if (!files.error.empty()) {
        error_ = files.error;
        return;
    }
    auto regular = std::make_unique<Face>(std::move(files.regular));
    auto bold = std::make_unique<Face>(std::move(files.bold));
    if (!regular->ok()) {
        error_ = "the font file is not a TrueType font";
        return;
    }
    // A missing bold face is no failure: get then sets bold text in the regular one.
    bold_ = bold->ok() ? std::move(bold) : nullptr;
    regular_ = std::move(regular);
}

// Entries in the atlas must go, as their coordinates would soon show other texts' pixels; separate
// textures stay valid. References from get to the erased entries dangle afterwards.
void TextCache::resetAtlas() {
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (!it->second.own) it = entries_.erase(it);
        else ++it;
    }
    // A white 4 x 4 block in the corner for the flat shapes.
    const std::vector<unsigned char> white(4 * 4 * 4, 255);
    glBindTexture(GL_TEXTURE_2D, atlas_);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 4, 4, GL_RGBA, GL_UNSIGNED_BYTE, white.data());
    // On a fresh atlas a 100 x 20 text lands at (7, 1) and moves shelfX_ to 108; the next shelf
    // then starts at row 22.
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
}

// The returned reference outlives later insertions, since std::map does not move its nodes, but
// not the entry's removal in endFrame.
const Texture& TextCache::get(const std::string& text, int pixels, bool bold) {
    static const Texture none;
    if (!regular_ || text.empty()) return none;
    auto key = std::make_tuple(text, pixels, bold);
    auto it = entries_.find(key);
    if (it != entries_.end()) {
        it->second.lastUsed = frame_;
        return it->second.texture;
    }
    const Face& face = bold && bold_ ? *bold_ : *regular_;
    const TextImage image = face.render(text, pixels);
    if (image.width <= 0 || image.height <= 0) return none;
    // White, the coverage as alpha: the batch tints it.
    rgba_.assign(image.coverage.size() * 4, 255);
    for (std::size_t i = 0; i < image.coverage.size(); ++i) rgba_[i * 4 + 3] = image.coverage[i];
    Entry e;
    e.lastUsed = frame_;
    e.texture.width = image.width;
    e.texture.height = image.height;
    int ax = 0, ay = 0;
    if (place(image.width, image.height, ax, ay)) {
        e.texture.id = atlas_;
        glBindTexture(GL_TEXTURE_2D, atlas_);
        glTexSubImage2D(GL_TEXTURE_2D, 0, ax, ay, image.width, image.height, GL_RGBA, GL_UNSIGNED_BYTE,
                        rgba_.data());
        const float size = kAtlasSize;
        e.texture.u0 = static_cast<float>(ax) / size;
        e.texture.v0 = static_cast<float>(ay) / size;
        e.texture.u1 = static_cast<float>(ax + image.width) / size;
        e.texture.v1 = static_cast<float>(ay + image.height) / size;
    } else {
        // Marks the id as this entry's to delete; the others share atlas_, which must outlive
        // them.
        e.own = true;
        glGenTextures(1, &e.texture.id);
        glBindTexture(GL_TEXTURE_2D, e.texture.id);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     rgba_.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    return entries_.emplace(std::move(key), e).first->second.texture;
}

void TextCache::endFrame(int frames) {
    ++frame_;
    for (auto it = entries_.begin(); it != entries_.end();) {
        // With 90 frames, a texture last used at frame 10 goes when the counter reaches 101.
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
    // Whole-pixel corners keep texels on pixels, so linear filtering does not blur the glyphs: x
    // 100, width 45, centred, gives 77.5, drawn at 78.
    batch.image(t, std::round(x - w * align), std::round(y), w, h, color);
    cache.noteDrawn({text, std::round(x - w * align), std::round(y), w, h});
    return w;
}

}  // namespace rd::gfx
