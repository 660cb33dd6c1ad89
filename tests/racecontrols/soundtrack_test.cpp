/*
 * Drives a playlist player through its buttons, its slider and the passing of time, and checks
 * which clip plays, at what volume and with which controls shown. The build index of the scene
 * decides the start: at index 1 music plays at once, at index 0 it waits, muted, for the mute
 * button. Player builds the scene, loads it and runs one frame, so each test begins with a manager
 * that has started. Very short clips let a test hear several track changes in few frames.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "racecontrols/SoundtrackManager.h"

namespace rd {
namespace {

// Clips of 0.1 s, so a playlist moves on within a few frames.
std::shared_ptr<AudioClip> shortClip(const std::string& name) {
    // 100 samples at 1000 a second on one channel last 0.1 s, about six frames of 1/60 s.
    return std::make_shared<AudioClip>(name, 1000, 1, std::vector<float>(100, 0.0f));
}

struct Options {
    int buildIndex = 1;
    int clips = 3;
    bool widgets = true;
    bool sourceOnObject = false;
    // Differs from the expected 0.5, so a manager that took its starting volume from the slider
    // would be noticed.
    float editorSliderValue = 0.9f;
};

// A scene holding one manager, loaded at build index 0 or 1 (the other index
// holds an empty scene).
struct Player {
    // The playlist entries are made from raw pointers to these clips. Members are destroyed in
    // reverse order, so being declared before the engine keeps the clips alive until it is gone.
    std::vector<std::shared_ptr<AudioClip>> clips{shortClip("A"), shortClip("B"), shortClip("C")};
    Engine e;
    Ref<SoundtrackManager> music;
    Ref<Slider> slider;
    Ref<Button> mute, next, previous;

    explicit Player(Options o = {}) {
        // The options are captured by value because the engine stores the builder; the references
        // are filled through this, so a Player must not be moved.
        auto build = [this, o](Engine& en) {
            auto holder = en.createRoot("Music");
            // The 0.2 is again different from 0.5, to show that an existing source gets the
            // starting volume too.
            if (o.sourceOnObject) holder->addComponent<AudioSource>()->volume = 0.2f;
            music = holder->addComponent<SoundtrackManager>();
            for (int i = 0; i < o.clips; ++i)
                music->audioClips.push_back(ClipRef(clips[static_cast<std::size_t>(i)].get()));
            if (!o.widgets) return;
            slider = holder->createChild("MusicVolume")->addComponent<Slider>();
            slider->setValueWithoutNotify(o.editorSliderValue);
            mute = holder->createChild("MuteButton")->addComponent<Button>();
            mute->object().addComponent<Image>();
            next = holder->createChild("NextTrackButton")->addComponent<Button>();
            previous = holder->createChild("PrevTrackButton")->addComponent<Button>();
            music->volumeSlider = slider;
            music->muteButton = mute;
            music->nextButton = next;
            music->previousButton = previous;
        };
        auto empty = [](Engine& en) { en.createRoot("Empty"); };
        e.addScene("zero", o.buildIndex == 0 ? SceneBuilder(build) : SceneBuilder(empty));
        e.addScene("one", o.buildIndex == 1 ? SceneBuilder(build) : SceneBuilder(empty));
        e.loadScene(o.buildIndex);
        e.frame(1.0f / 60);
    }
    AudioSource& source() { return *music->audioSource; }
    // A muted start has no clip assigned, so the name is read just when the source is playing.
    std::string playing() { return source().isPlaying() ? source().clip->name() : "-"; }
    // The clips that play, in order, as each one ends.
    std::vector<std::string> nextClips(int count) {
        // The clip already playing is the first entry, so a count of 5 waits for four changes.
        std::vector<std::string> out{playing()};
        while (static_cast<int>(out.size()) < count) {
            // Waits for the play count and not for a new name, because a playlist of one clip
            // repeats the same name. The limit of 100 frames keeps a stalled playlist from hanging
            // the test.
            const unsigned plays = source().playCount();
            for (int i = 0; i < 100 && source().playCount() == plays; ++i) e.frame(1.0f / 60);
            out.push_back(playing());
        }
        return out;
    }
    bool controlsShown() {
        const bool shown = slider->object().activeSelf();
        EXPECT_EQ(next->object().activeSelf(), shown);
        EXPECT_EQ(previous->object().activeSelf(), shown);
        return shown;
    }
    Color muteColor() { return mute->object().getComponent<Image>()->color; }
};

using Names = std::vector<std::string>;
const Color kRed{1, 0, 0, 1}, kGreen{0, 1, 0, 1};

TEST(SoundtrackManager, AtBuildIndexOneThePlaylistLoopsFromPositionOne) {
    Player three;
    EXPECT_EQ(three.nextClips(5), (Names{"B", "C", "A", "B", "C"}));
    EXPECT_FALSE(three.source().mute);
    EXPECT_EQ(three.muteColor(), kGreen);
    EXPECT_TRUE(three.controlsShown());

    // With one clip there is no position 1, so playback falls back to A and repeats it.
    Player one(Options{.clips = 1});
    EXPECT_EQ(one.nextClips(3), (Names{"A", "A", "A"}));
    EXPECT_EQ(one.e.errors().count, 0);
}

TEST(SoundtrackManager, ElsewhereItStartsMutedUntilTheMuteButton) {
    for (int clips : {3, 1}) {
        SCOPED_TRACE(clips);
        Player p(Options{.buildIndex = 0, .clips = clips});
        EXPECT_EQ(p.playing(), "-");
        EXPECT_FALSE(p.source().clip) << "no clip assigned yet";
        EXPECT_TRUE(p.source().mute);
        EXPECT_EQ(p.muteColor(), kRed);
        EXPECT_FALSE(p.controlsShown());
        EXPECT_FLOAT_EQ(p.source().volume, 0.5f);
        // The first unmute starts where an unmuted start would have: B of three clips, or A when
        // it is the sole one.
        p.mute->click();
        EXPECT_EQ(p.muteColor(), kGreen);
        EXPECT_TRUE(p.controlsShown());
        EXPECT_EQ(p.playing(), clips == 3 ? "B" : "A");
    }
}

TEST(SoundtrackManager, UnmutingStartsTheNextClipFromItsBeginning) {
    Player p;
    ASSERT_EQ(p.playing(), "B");
    // Moves to the middle of the 0.1 s clip, so a resumed B would show a time other than 0.
    p.e.frame(0.05f);
    p.mute->click();
    EXPECT_TRUE(p.source().isPaused());
    EXPECT_TRUE(p.source().mute);
    // Ten clip lengths pass, enough for the playlist to move on if muting did not hold it.
    p.e.frame(1.0f);
    EXPECT_EQ(p.playing(), "-") << "stays paused while muted";
    p.mute->click();
    EXPECT_EQ(p.playing(), "C");
    EXPECT_DOUBLE_EQ(p.source().time(), 0.0);
}

TEST(SoundtrackManager, NextAndPreviousWrapAtBothEnds) {
    Player p;  // on B, position 1
    // Positions run 1, 2, 0 forwards, then 2, 1, 0, 2 backwards, so each end is crossed in both
    // directions that can wrap.
    p.next->click();
    EXPECT_EQ(p.playing(), "C");
    p.next->click();
    EXPECT_EQ(p.playing(), "A");
    p.previous->click();
    EXPECT_EQ(p.playing(), "C");
    p.previous->click();
    p.previous->click();
    EXPECT_EQ(p.playing(), "A");
    p.previous->click();
    EXPECT_EQ(p.playing(), "C");
}

TEST(SoundtrackManager, AnEmptyPlaylistStillMutesAndUnmutes) {
    Player p(Options{.clips = 0});
    EXPECT_EQ(p.playing(), "-");
    // At build index 1 the manager starts unmuted even without clips, so this first click mutes
    // and the next one unmutes.
    p.mute->click();
    EXPECT_EQ(p.muteColor(), kRed);
    EXPECT_FALSE(p.controlsShown());
    p.mute->click();
    p.next->click();
    p.previous->click();
    p.e.frame(1.0f / 60);
    EXPECT_EQ(p.muteColor(), kGreen);
    EXPECT_EQ(p.playing(), "-");
    EXPECT_EQ(p.e.errors().count, 0);
}

TEST(SoundtrackManager, TheVolumeStartsAtOneHalfInEveryCase) {
    struct Case {
        const char* what;
        Options o;
    };
    // Options not named in a case keep their defaults, such as build index 1 and three clips.
    const Case cases[] = {
        {"playing, slider set in the editor", {.buildIndex = 1}},
        {"muted, slider set in the editor", {.buildIndex = 0}},
        {"slider already at one half", {.editorSliderValue = 0.5f}},
        {"no widgets at all, muted", {.buildIndex = 0, .widgets = false}},
        {"no widgets at all, playing", {.buildIndex = 1, .widgets = false}},
        {"a source of its own on the object", {.sourceOnObject = true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Player p(c.o);
        EXPECT_FLOAT_EQ(p.source().volume, 0.5f);
        if (p.slider) {
            EXPECT_FLOAT_EQ(p.slider->value(), 0.5f);
        }
        // The two components are the manager and its audio source; a third would mean a source was
        // added beside an existing one.
        EXPECT_EQ(p.music->object().componentCount(), 2) << "one source, reused or added";
        EXPECT_EQ(p.e.errors().count, 0);
    }
}

TEST(SoundtrackManager, AVolumeChangeWhileMutedIsDropped) {
    Player p;
    p.slider->setValue(0.8f);
    EXPECT_FLOAT_EQ(p.source().volume, 0.8f);
    p.mute->click();
    p.slider->setValue(0.2f);
    p.mute->click();
    // Unmuting brings back 0.8, the last volume set while sound was on; the 0.2 is lost although
    // the slider moved.
    EXPECT_FLOAT_EQ(p.source().volume, 0.8f) << "not applied on unmute either";
    p.slider->setValue(0.3f);
    EXPECT_FLOAT_EQ(p.source().volume, 0.3f);
}

}  // namespace
}  // namespace rd
