#include "render/text_face.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb_truetype.h>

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

namespace {

bool readWhole(const std::string& path, std::vector<unsigned char>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad() && !bytes.empty();
}

/// The next code point of `s` from `i`, which it moves past; U+FFFF (no glyph
/// in DejaVu, so the missing-glyph box) for a byte that starts no UTF-8 sequence.
int nextCodePoint(const std::string& s, std::size_t& i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = byte(i++);
    if (c < 0x80) return c;
    const int extra = c >= 0xF8 ? -1 : c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
    if (extra < 0) return 0xFFFF;
    // A sequence cut short is one missing glyph, its bytes so far with it.
    int cp = c & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        if (i >= s.size() || (byte(i) & 0xC0) != 0x80) return 0xFFFF;
        cp = (cp << 6) | (byte(i++) & 0x3F);
    }
    return cp;
}

}  // namespace

FontFiles readFontFiles(const std::string& regular, const std::string& bold, const FileReader& reader) {
    const FileReader& read = reader ? reader : FileReader(readWhole);
    FontFiles files;
    if (regular.empty()) {
        files.error = "no DejaVu Sans font found (install fonts-dejavu-core or set REVDUEL_FONT)";
        return files;
    }
    if (!read(regular, files.regular)) {
        files.error = regular + ": cannot be read";
        return files;
    }
    if (bold.empty() || !read(bold, files.bold)) files.bold = files.regular;
    return files;
}

FontFiles systemFontFiles() { return readFontFiles(findFont(false), findFont(true)); }

struct Face::Info {
    stbtt_fontinfo font;
};

Face::Face(std::vector<unsigned char> bytes) : bytes_(std::move(bytes)) {
    auto info = std::make_unique<Info>();
    const int offset = bytes_.empty() ? -1 : stbtt_GetFontOffsetForIndex(bytes_.data(), 0);
    if (offset >= 0 && stbtt_InitFont(&info->font, bytes_.data(), offset) != 0) info_ = std::move(info);
}

Face::~Face() = default;

TextImage Face::render(const std::string& utf8, int pixels) const {
    TextImage image;
    if (!info_ || pixels <= 0) return image;
    const stbtt_fontinfo* font = &info_->font;
    const float scale = stbtt_ScaleForMappingEmToPixels(font, static_cast<float>(pixels));
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(font, &ascent, &descent, &gap);
    image.baseline = static_cast<int>(std::ceil(static_cast<float>(ascent) * scale));
    image.height = static_cast<int>(std::ceil(static_cast<float>(ascent - descent) * scale));

    // A bound on what is kept: sizes and fractions seen once (a text animated
    // through sizes) would otherwise pile up. Dropped whole between texts, as
    // a text holds on to its glyphs while it is set, and made again.
    if (glyphs_.size() >= kGlyphsKept) glyphs_.clear();

    // The pen moves by the unrounded advances and kerning, and each glyph is
    // rasterised at its fraction of a pixel: a word is as wide at every size
    // as its design says, not widened by a rounding per letter.
    struct Placed {
        const Glyph* glyph;
        int x;
    };
    std::vector<Placed> placed;
    placed.reserve(utf8.size());
    float pen = 0;
    int inkRight = 0, previous = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        const int index = stbtt_FindGlyphIndex(font, nextCodePoint(utf8, i));
        if (previous) pen += static_cast<float>(stbtt_GetGlyphKernAdvance(font, previous, index)) * scale;
        const int x = static_cast<int>(std::floor(pen));
        const Glyph& g = glyph(index, scale, pixels, pen - static_cast<float>(x));
        if (g.w > 0) inkRight = std::max(inkRight, x + g.x0 + g.w);
        placed.push_back({&g, x});
        int advance = 0, bearing = 0;
        stbtt_GetGlyphHMetrics(font, index, &advance, &bearing);
        pen += static_cast<float>(advance) * scale;
        previous = index;
    }
    image.width = std::max(static_cast<int>(std::ceil(pen)), inkRight);
    image.coverage.assign(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height), 0);

    for (const Placed& p : placed) {
        const Glyph& g = *p.glyph;
        if (g.w <= 0 || g.h <= 0) continue;
        // Neighbours' edges overlap where kerning pulls them together: the
        // darker of the two, not their sum, as if drawn one over the other.
        for (int row = 0; row < g.h; ++row) {
            const int y = image.baseline + g.y0 + row;
            if (y < 0 || y >= image.height) continue;
            for (int col = 0; col < g.w; ++col) {
                const int x = p.x + g.x0 + col;
                if (x < 0 || x >= image.width) continue;
                unsigned char& to = image.coverage[static_cast<std::size_t>(y * image.width + x)];
                to = std::max(to, g.coverage[static_cast<std::size_t>(row * g.w + col)]);
            }
        }
    }
    return image;
}

const Face::Glyph& Face::glyph(int index, float scale, int pixels, float shift) const {
    GlyphKey key{index, pixels, 0};
    std::memcpy(&key.shiftBits, &shift, sizeof key.shiftBits);
    if (const auto it = glyphs_.find(key); it != glyphs_.end()) return it->second;
    const stbtt_fontinfo* font = &info_->font;
    Glyph g;
    int x1 = 0, y1 = 0;
    stbtt_GetGlyphBitmapBoxSubpixel(font, index, scale, scale, shift, 0, &g.x0, &g.y0, &x1, &y1);
    g.w = std::max(0, x1 - g.x0);
    g.h = std::max(0, y1 - g.y0);
    if (g.w > 0 && g.h > 0) {
        g.coverage.assign(static_cast<std::size_t>(g.w) * static_cast<std::size_t>(g.h), 0);
        stbtt_MakeGlyphBitmapSubpixel(font, g.coverage.data(), g.w, g.h, g.w, scale, scale, shift, 0, index);
    }
    return glyphs_.emplace(key, std::move(g)).first->second;
}

}  // namespace rd::gfx
