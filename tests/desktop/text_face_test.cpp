// The glyph rasteriser: what it lays out must keep the screens' layout (the
// text boxes the widgets were sized for) and read UTF-8 as the captions use it.
#include "render/text_face.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>

#include "desktop/fonts.h"

namespace rd::gfx {
namespace {

struct Faces {
    Faces() {
        FontFiles files = systemFontFiles();
        error = files.error;
        regular = std::make_unique<Face>(std::move(files.regular));
        bold = std::make_unique<Face>(std::move(files.bold));
    }
    std::string error;
    std::unique_ptr<Face> regular, bold;
};

const Faces& faces() {
    static const Faces f;
    return f;
}

int inkColumns(const TextImage& image) {
    int columns = 0;
    for (int x = 0; x < image.width; ++x) {
        bool ink = false;
        for (int y = 0; y < image.height; ++y)
            ink = ink || image.coverage[static_cast<std::size_t>(y * image.width + x)] > 0;
        columns += ink;
    }
    return columns;
}

TEST(TextFace, KeepsTheLayoutTheScreensWereSizedFor) {
    ASSERT_TRUE(faces().error.empty()) << faces().error;
    ASSERT_TRUE(faces().bold->ok());
    // Heights and baselines are the face's ascent and descent, rounded up;
    // widths are the kerned design widths, within a pixel or two of how the
    // screens were laid out before (a per-letter rounding rasteriser).
    struct Case {
        const char* text;
        int pixels, height, baseline, width;
    };
    const Case cases[] = {
        {"RACE", 16, 19, 15, 47},
        {"Sound lab", 24, 28, 23, 135},
        {"Opponent: normal", 32, 38, 30, 327},
        {"Aggressiveness", 48, 56, 45, 423},
        {"Weight", 64, 75, 60, 257},
    };
    for (const Case& c : cases) {
        const TextImage image = faces().bold->render(c.text, c.pixels);
        EXPECT_EQ(image.height, c.height) << c.text;
        EXPECT_EQ(image.baseline, c.baseline) << c.text;
        EXPECT_NEAR(image.width, c.width, 2) << c.text;
        EXPECT_EQ(image.coverage.size(), static_cast<std::size_t>(image.width * image.height));
        EXPECT_EQ(*std::max_element(image.coverage.begin(), image.coverage.end()), 255) << c.text;
    }
}

TEST(TextFace, KernsAndScalesAsTheDesignSays) {
    const Face& face = *faces().regular;
    // A kerned pair sits closer than its letters apart.
    EXPECT_LT(face.render("AV", 40).width, face.render("A", 40).width + face.render("V", 40).width - 2);
    // No per-letter rounding: a long word is four times as wide at four times the size.
    const int small = face.render("0-100 km/h Top speed", 16).width;
    const int large = face.render("0-100 km/h Top speed", 64).width;
    EXPECT_NEAR(large, 4 * small, 4);
}

TEST(TextFace, ReadsUtf8AndDrawsTheMissingGlyphForBadBytes) {
    const Face& face = *faces().bold;
    auto width = [&](const char* text) { return face.render(text, 32).width; };
    // The garage's arrow is one glyph of three bytes, not three missing boxes.
    const TextImage arrow = face.render("\xE2\x96\xB6", 32);
    EXPECT_GT(inkColumns(arrow), 0);
    EXPECT_LT(arrow.width, 2 * width("\xFF"));
    // A byte that starts nothing, and a sequence cut short, are one missing
    // glyph each (U+FFFF has none in the face), and what follows still reads.
    const char* missing = "\xEF\xBF\xBF";
    EXPECT_GT(inkColumns(face.render(missing, 32)), 0);
    EXPECT_EQ(width("\xFF\xFF\xFF"), width("\xEF\xBF\xBF\xEF\xBF\xBF\xEF\xBF\xBF"));
    EXPECT_EQ(width("\x96"), width(missing));
    EXPECT_EQ(width("\xE2\x96"), width(missing));
    EXPECT_EQ(width("\xE2"
                    "A"),
              width("\xEF\xBF\xBF"
                    "A"));
}

TEST(TextFace, TextsSetFromKeptGlyphsMatchTextsSetAfresh) {
    const FontFiles files = systemFontFiles();
    ASSERT_EQ(files.error, "");
    // A face that has set a clock running through many values, at a few
    // sizes, must set each text to the very pixels a new face would.
    Face warm(files.bold);
    for (int pixels : {14, 18, 58})
        for (int ms = 0; ms < 3000; ms += 37)
            warm.render("0:0" + std::to_string(ms / 1000) + "." + std::to_string(ms % 1000), pixels);
    const struct {
        const char* text;
        int pixels;
    } cases[] = {{"0:01.234", 18}, {"0:02.961", 58}, {"AV 7500 rpm", 14}, {"Lap 1/3", 18}, {"0:01.234", 19}};
    for (const auto& c : cases) {
        const TextImage kept = warm.render(c.text, c.pixels);
        const TextImage fresh = Face(files.bold).render(c.text, c.pixels);
        EXPECT_EQ(kept.width, fresh.width) << c.text;
        EXPECT_EQ(kept.height, fresh.height) << c.text;
        EXPECT_EQ(kept.coverage, fresh.coverage) << c.text << " at " << c.pixels;
    }
    // What is kept stays bounded however many sizes go by.
    for (int pixels = 6; pixels < 400; ++pixels) warm.render("Aggressiveness 0123456789", pixels);
    EXPECT_LE(warm.glyphsKept(), 2048u + 32u);
}

TEST(TextFace, RefusesWhatIsNotAFont) {
    EXPECT_FALSE(Face({}).ok());
    EXPECT_FALSE(Face(std::vector<unsigned char>(64, 7)).ok());
    EXPECT_EQ(Face({}).render("RACE", 16).width, 0);
    EXPECT_FALSE(readFontFiles("", "").error.empty());
    EXPECT_FALSE(readFontFiles("no/such/font.ttf", "").error.empty());
}

TEST(TextFace, SdlsFileCallsReadTheSameFacesAsTheStreams) {
    // A phone opens its packaged font only through SDL; on a desktop the same
    // calls must give the very bytes the streams read.
    const FontFiles streams = systemFontFiles();
    ASSERT_EQ(streams.error, "");
    const FontFiles sdl = desk::fontFilesThroughSdl();
    ASSERT_EQ(sdl.error, "");
    EXPECT_EQ(sdl.regular, streams.regular);
    EXPECT_EQ(sdl.bold, streams.bold);
    EXPECT_TRUE(Face(sdl.bold).ok());
    EXPECT_FALSE(readFontFiles("no/such/font.ttf", "", desk::readThroughSdl).error.empty());
}

}  // namespace
}  // namespace rd::gfx
