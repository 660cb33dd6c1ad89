/*
 * Lets runMonkey play a small scene of controls from a seed and checks its report, its printed
 * text and its log. The log is itself a runner script, so running it through runScript on a fresh
 * Playground must give the same clicks and the same frame count. Playground owns the engine and
 * the scene, and its play method packs one run into a call that hands back the log and the printed
 * text. Since clicks and frames add up on the engine and its owner, a run that is to be compared
 * gets a Playground of its own.
 */
#include "runner/monkey.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "engine/engine.h"
#include "platform/screen.h"
#include "platform/ui.h"
#include "runner/runner.h"

namespace rd {
namespace {

/// A "boot" scene of controls: one that counts its clicks, one whose click is a
/// configuration fault, one hidden and one locked (neither may ever be touched
/// but by a passing pointer), a slider and a toggle.
struct Playground {
    Engine engine;
    int clicks = 0;
    // Read when the scene is built, not in the constructor, so a test can set it after making the
    // Playground and before the run.
    bool withFault = false;

    Playground() {
        // The scene and its listeners keep this pointer, so a Playground must stay where it was
        // made while its engine is in use.
        engine.addScene("boot", [this](Engine& e) {
            auto ui = e.createRoot("UI");
            ui->addComponent<Canvas>();
            float x = 0;
            // Puts controls in a row, 200 wide with a gap of 100: the first covers x 0..200, the
            // second 300..500. The hidden and locked ones take a place as well, so a pointer can
            // pass over where they stand.
            auto place = [&](ObjectRef o) {
                o->addComponent<WidgetRect>()->setLayout(
                    RectLayout::at({0, 0}, {0, 0}, {x, 100}, {200, 100}));
                x += 300;
                return o;
            };
            place(ui->createChild("Count"))->addComponent<Button>()->onClick.addListener([this] {
                ++clicks;
            });
            // The listener clicks through a Ref that was never set, so pressing Broken raises an
            // engine error.
            if (withFault)
                place(ui->createChild("Broken"))
                    ->addComponent<Button>()
                    ->onClick.addListener([unset = Ref<Button>()] { unset->click(); });
            auto hidden = place(ui->createChild("Hidden"));
            hidden->addComponent<Button>();
            hidden->setActive(false);
            place(ui->createChild("Locked"))->addComponent<Button>()->setInteractable(false);
            // The blank in this name forces the log to quote the path.
            place(ui->createChild("Volume Knob"))->addComponent<Slider>();
            place(ui->createChild("Switch"))->addComponent<Toggle>();
        });
    }

    // Overwrites script with the log and printed with the normal output; the error text is
    // dropped.
    MonkeyReport play(std::uint32_t seed, std::string& script, std::string& printed, double minutes = 1) {
        std::ostringstream out, err, log;
        MonkeyOptions options;
        options.seed = seed;
        options.minutes = minutes;
        const MonkeyReport r = runMonkey(engine, options, RunnerOptions{}, out, err, &log);
        script = log.str();
        printed = out.str();
        return r;
    }
};

TEST(Monkey, ASeedMakesOneRunAndItsScriptReplaysIt) {
    std::string first, second, other, printed, replayPrinted;
    // The same seed twice and another one once, each on a fresh engine.
    Playground a, b, c;
    const MonkeyReport r = a.play(5, first, printed);
    b.play(5, second, replayPrinted);
    c.play(6, other, replayPrinted);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(first, second);
    EXPECT_NE(first, other);
    EXPECT_GT(a.clicks, 0);
    // 60 seconds at the default 60 frames per second make 3600 frames.
    EXPECT_GE(r.frames, 3600) << "a minute of frame time at least";
    EXPECT_NE(printed.find("monkey minute 1:"), std::string::npos);

    // The script, run by the runner on a fresh engine, does the same.
    Playground replay;
    std::istringstream in(first);
    std::ostringstream out, err;
    EXPECT_EQ(runScript(replay.engine, in, "log", out, err, RunnerOptions{}), 0) << err.str();
    EXPECT_EQ(replay.clicks, a.clicks);
    EXPECT_EQ(replay.engine.time().frameCount(), a.engine.time().frameCount());
}

TEST(Monkey, OnlyLiveInteractableControlsAreUsedAndQuotedWhenTheirNameHasABlank) {
    Playground p;
    std::string script, printed;
    // Three minutes instead of one give the monkey more chances to pick the slider, which the last
    // check relies on.
    p.play(9, script, printed, 3);
    std::istringstream lines(script);
    int sliderMoves = 0;
    for (std::string line; std::getline(lines, line);) {
        // Lines of these three kinds may name a control without using it, so they are let off the
        // check for hidden and locked ones.
        const bool passing =
            line.rfind("enter ", 0) == 0 || line.rfind("exit ", 0) == 0 || line.rfind("print ", 0) == 0;
        if (!passing) {
            EXPECT_EQ(line.find("UI/Hidden"), std::string::npos) << line;
            EXPECT_EQ(line.find("UI/Locked"), std::string::npos) << line;
        }
        if (line.rfind("slider ", 0) == 0) {
            ++sliderMoves;
            EXPECT_EQ(line.rfind("slider \"UI/Volume Knob\" ", 0), 0u) << line;
        }
    }
    EXPECT_GT(sliderMoves, 0);
}

TEST(Monkey, AScriptEndsWithHowTheRunEndedAndACutShortOneReplaysToTheFrameItStoppedAt) {
    Playground whole;
    std::string script, printed;
    whole.play(4, script, printed, 0.2);
    // Cuts out the last line: the search starts before the final newline, finds the one that ends
    // the line above and takes what follows. In "a\n# done\n", 9 characters long, it starts at 7,
    // finds 1 and cuts from 2.
    EXPECT_EQ(script.substr(script.rfind('\n', script.size() - 2) + 1), "# done\n");

    // Stopped in the middle of a line of frames, as a signal stops it.
    static Engine* watched = nullptr;
    Playground cut;
    // The stop lambda captures nothing and reaches the engine through this static pointer, so it
    // must be set before the run.
    watched = &cut.engine;
    std::ostringstream out, err, log;
    MonkeyOptions options;
    options.seed = 4;
    RunnerOptions runner;
    runner.stop = [] { return watched->time().frameCount() >= 101; };
    const MonkeyReport r = runMonkey(cut.engine, options, runner, out, err, &log);
    EXPECT_EQ(r.ending, "stopped: an output could not be written");
    EXPECT_EQ(cut.engine.time().frameCount(), 101);
    // The newline in front makes sure the note starts a line of its own, where the runner reads it
    // as a comment.
    ASSERT_NE(log.str().find("\n# stopped: an output could not be written\n"), std::string::npos)
        << log.str();

    Playground replay;
    std::istringstream in(log.str());
    EXPECT_EQ(runScript(replay.engine, in, "log", out, err, RunnerOptions{}), 0) << err.str();
    // Holds only if the log gives the frames really run, not the full count of the line that was
    // cut.
    EXPECT_EQ(replay.engine.time().frameCount(), 101);
    EXPECT_EQ(replay.clicks, cut.clicks);
}

TEST(Monkey, AnEngineErrorFailsTheRun) {
    Playground p;
    p.withFault = true;
    std::string script, printed;
    const MonkeyReport r = p.play(3, script, printed);
    // How often seed 3 presses Broken is left open; the printed count is then compared with the
    // reported one.
    EXPECT_GT(r.engineErrors, 0);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(printed.find("errors count=" + std::to_string(r.engineErrors)), std::string::npos);
}

}  // namespace
}  // namespace rd
