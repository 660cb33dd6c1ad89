// The engine packs as made: how their layers cover the engine's range and how
// their loops close.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/assets.h"
#include "sounddesign/enginepacks.h"
#include "sounddesign/library.h"

namespace rd {
namespace {

TEST(EnginePacks, LayersCoverIdleToTheLimitPitchedByAtMostFortyPercent) {
    Assets assets;
    addGameClips(assets);
    for (const EnginePackInfo& pack : enginePacks())
        for (bool cabin : {false, true}) {
            SCOPED_TRACE(pack.name + (cabin ? " interior" : " exterior"));
            const auto& layers = pack.variant(cabin).layers;
            ASSERT_GE(layers.size(), 5u);
            ASSERT_LE(layers.size(), 6u);
            // An electric motor has no idle; its layers begin at 1200 RPM.
            const float low = pack.hasExhaust ? pack.idleRPM : 1200.0f;
            for (std::size_t i = 0; i < layers.size(); ++i) {
                const EngineLayerClips& l = layers[i];
                SCOPED_TRACE(l.onLoad);
                // Where the layer is heard at all, clipped to the engine's range.
                const float from = std::max(l.minRPM, low), to = std::min(l.maxRPM, pack.maxRPM);
                EXPECT_GE(from / l.naturalRPM, 0.6f);
                EXPECT_LE(to / l.naturalRPM, 1.4f);
                if (i > 0) {
                    EXPECT_LT(l.minRPM, layers[i - 1].maxRPM) << "overlaps the layer below for the crossfade";
                    EXPECT_GT(l.naturalRPM - layers[i - 1].naturalRPM, 400);
                    EXPECT_LT(l.naturalRPM - layers[i - 1].naturalRPM, 2500);
                }
                // Each loop lasts 1.5 s or more and is a whole number of engine
                // cycles at the speed it was made at: its loop point is a cycle boundary.
                for (const std::string& name : {l.onLoad, l.offLoad}) {
                    const ClipRef clip = assets.clip(name);
                    ASSERT_TRUE(clip) << name;
                    EXPECT_GE(clip->length(), 1.5) << name;
                    const double cycles = clip->length() * l.naturalRPM / 120.0;
                    EXPECT_NEAR(cycles, std::round(cycles), 1e-3) << name;
                }
            }
        }
}

TEST(EnginePacks, APackIsMadeWhenFirstAskedFor) {
    Assets assets;
    addGameClips(assets);
    int engineClips = 0;
    assets.forEachClip([&](const AudioClip& c) { engineClips += c.name().rfind("engine/", 0) == 0; });
    EXPECT_EQ(engineClips, 0) << "no pack before one is needed";
    ASSERT_TRUE(assets.clip("engine/v8/ext/on3"));
    EXPECT_TRUE(assets.clip("engine/v8/int/limiter")) << "the whole pack comes at once";
    EXPECT_FALSE(assets.clip("engine/v8/ext/turbo")) << "no whistle without a turbo";
    EXPECT_TRUE(assets.clip("engine/turbo4/ext/turbo"));
    EXPECT_TRUE(assets.clip("engine/turbo4/int/blowoff"));
    EXPECT_FALSE(assets.clip("engine/nosuch/ext/on0"));
    engineClips = 0;
    assets.forEachClip([&](const AudioClip& c) { engineClips += c.name().rfind("engine/", 0) == 0; });
    // Each variant: six layers on and off load, two textures, three pops and a
    // clunk; the turbo four has a whistle and a blow-off besides.
    EXPECT_EQ(engineClips, 2 * 2 * (2 * 6 + 2 + 3 + 1) + 2 * 2) << "the v8 and the turbo four, nothing else";
}

}  // namespace
}  // namespace rd
