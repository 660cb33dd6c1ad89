#pragma once
// Labels in DejaVu Sans, rasterised by stb_truetype from the font file's bytes,
// which the platform backend hands over (the desktop reads the system's fonts,
// a page the copy packed into its data), so every platform draws the same
// glyphs. Each distinct text is rendered once, in white, into one atlas
// texture that the 2D batch tints; the atlas also holds the white texel flat
// shapes use, so that a frame's whole 2D layer is one texture and a few draw
// calls. When the atlas fills up it starts afresh between frames; a text that
// does not fit in it gets a texture of its own.
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "render/gpu.h"
#include "render/text_face.h"

namespace rd::gfx {

class TextCache {
public:
    /// Fails (ok() false, error() saying why) when the faces cannot be had or read.
    explicit TextCache(const FontSource& source = systemFontFiles);
    ~TextCache();
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;
    bool ok() const { return regular_ != nullptr; }
    const std::string& error() const { return error_; }

    /// The atlas and where its white texel is, for Batch2D::setSolid.
    GLuint atlas() const { return atlas_; }
    float whiteU() const { return 2.0f / kAtlasSize; }
    float whiteV() const { return 2.0f / kAtlasSize; }

    /// The texture of `text` at `pixels` height (rounded to whole pixels).
    const Texture& get(const std::string& text, int pixels, bool bold = false);
    /// Drops textures not asked for in the last `frames` calls of endFrame.
    void endFrame(int frames = 90);

    /// What drawText put on screen since beginFrame: the frame's texts and where.
    struct Drawn {
        std::string text;
        float x, y, w, h;
    };
    void beginFrame() { drawn_.clear(); }
    const std::vector<Drawn>& drawn() const { return drawn_; }
    void noteDrawn(Drawn d) { drawn_.push_back(std::move(d)); }

private:
    static constexpr int kAtlasSize = 2048;
    struct Entry {
        Texture texture;
        long lastUsed = 0;
        bool own = false;  // a texture of its own, outside the atlas
    };
    /// Room for a w x h picture in the atlas: its corner, or false when full.
    bool place(int w, int h, int& x, int& y);
    void resetAtlas();
    GLuint atlas_ = 0;
    int shelfX_ = 0, shelfY_ = 0, shelfH_ = 0;
    std::string error_;
    std::unique_ptr<Face> regular_, bold_;
    std::map<std::tuple<std::string, int, bool>, Entry> entries_;
    long frame_ = 0;
    std::vector<Drawn> drawn_;
    std::vector<unsigned char> rgba_;  // scratch for the upload
};

/// Draws text with its top left at (x, y); returns its width. `align` 0 left,
/// 0.5 centred, 1 right of x.
float drawText(Batch2D& batch, TextCache& cache, const std::string& text, float x, float y, float pixels,
               Color color, bool bold = false, float align = 0);

}  // namespace rd::gfx
