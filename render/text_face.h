#pragma once
// A font face and the text it sets: stb_truetype reads the file's bytes and
// rasterises, with nothing of the platform's font system, so a desktop and a
// page draw the same glyphs. The bytes come from the platform backend.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace rd::gfx {

/// The two faces' files as bytes, or why they could not be had.
struct FontFiles {
    std::vector<unsigned char> regular, bold;
    std::string error;
};
/// Where the faces come from: asked once, when the text cache is made.
using FontSource = std::function<FontFiles()>;

/// The DejaVu Sans file (bold or regular) among the system's fonts or at
/// REVDUEL_FONT, or "" when none is installed.
std::string findFont(bool bold);
/// Reads a whole file into `bytes`; false when it cannot be had.
using FileReader = std::function<bool(const std::string& path, std::vector<unsigned char>& bytes)>;
/// The files at these paths (the bold face falls back to the regular one),
/// read by `read`, or by the standard library's streams without one.
FontFiles readFontFiles(const std::string& regular, const std::string& bold, const FileReader& read = {});
/// The desktop's source: findFont's files.
FontFiles systemFontFiles();

/// A text laid out in one face at one size: its pixels (coverage, 0..255, a
/// row after another), its size and the baseline's row. Pure arithmetic on the
/// font's bytes, so the same on every platform.
struct TextImage {
    int width = 0, height = 0, baseline = 0;
    std::vector<unsigned char> coverage;
};
class Face {
public:
    /// Fails (ok() false) when the bytes are not a font it can read.
    explicit Face(std::vector<unsigned char> bytes);
    ~Face();
    Face(const Face&) = delete;
    Face& operator=(const Face&) = delete;
    bool ok() const { return info_ != nullptr; }
    /// `utf8` set at `pixels` per em: as wide as its advances (kerned, at
    /// fractions of a pixel) and the ink reach, as high as the face's ascent
    /// and descent. Bytes that are not UTF-8 draw as the missing-glyph box.
    /// Each glyph is rasterised once per size and fraction of a pixel, so a
    /// text that changes every frame (a clock, a speed) is set from glyphs
    /// already made; the face is then not to be shared between threads.
    TextImage render(const std::string& utf8, int pixels) const;
    /// How many glyph pictures are kept (for tests and benchmarks).
    std::size_t glyphsKept() const { return glyphs_.size(); }

private:
    /// A glyph's coverage at one size and pen fraction, and where it lies from the pen.
    struct Glyph {
        int x0 = 0, y0 = 0, w = 0, h = 0;
        std::vector<unsigned char> coverage;
    };
    const Glyph& glyph(int index, float scale, int pixels, float shift) const;
    static constexpr std::size_t kGlyphsKept = 2048;

    std::vector<unsigned char> bytes_;
    struct Info;
    std::unique_ptr<Info> info_;
    // Keyed by glyph index, size and the fraction's bits: the same fraction
    // gives the very same pixels, so the text looks as if set afresh.
    struct GlyphKey {
        int index, pixels;
        std::uint32_t shiftBits;
        friend bool operator==(const GlyphKey&, const GlyphKey&) = default;
    };
    struct GlyphHash {
        std::size_t operator()(const GlyphKey& k) const {
            return std::hash<std::uint64_t>()(
                (static_cast<std::uint64_t>(k.shiftBits) << 32) ^
                (static_cast<std::uint64_t>(static_cast<std::uint32_t>(k.index)) << 12) ^
                static_cast<std::uint32_t>(k.pixels));
        }
    };
    mutable std::unordered_map<GlyphKey, Glyph, GlyphHash> glyphs_;
};

}  // namespace rd::gfx
