#pragma once
// A font face and the text it sets: stb_truetype reads the file's bytes and
// rasterises, with nothing of the platform's font system, so a desktop and a
// page draw the same glyphs. The bytes come from the platform backend.
#include <functional>
#include <memory>
#include <string>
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
    TextImage render(const std::string& utf8, int pixels) const;

private:
    std::vector<unsigned char> bytes_;
    struct Info;
    std::unique_ptr<Info> info_;
};

}  // namespace rd::gfx
