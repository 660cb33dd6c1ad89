// The engine's live lists of the components made for drawing: what a renderer
// reads instead of searching the scene.
#include <gtest/gtest.h>

#include <vector>

#include "engine/engine.h"
#include "platform/drawing.h"

namespace rd::test {
namespace {

constexpr float kDt = 1.0f / 60;

// Gives the owners of the listed bodies in list order, so comparing the result checks order as
// well as membership.
std::vector<const SceneObject*> bodyObjects(const Engine& e) {
    std::vector<const SceneObject*> out;
    for (const CarBody* b : e.drawables().bodies.items()) out.push_back(&b->object());
    return out;
}

TEST(Drawables, ABodyIsListedExactlyWhileEnabledOnAnActiveObject) {
    Engine e;
    ObjectRef shown, hidden, group;
    Ref<CarBody> shownBody;
    e.addScene("s", [&](Engine& en) {
        group = en.createRoot("Group");
        shown = group->createChild("Shown");
        shownBody = shown->addComponent<CarBody>();
        hidden = group->createChild("Hidden");
        hidden->addComponent<CarBody>();
        hidden->setActive(false);  // saved inactive: never listed until switched on
    });
    // Loading this scene at the end unloads "s", which shows that bodies leave the list with their
    // scene and not only when switched off.
    e.addScene("empty", [](Engine&) {});
    e.loadScene("s");
    e.frame(kDt);
    EXPECT_EQ(bodyObjects(e), (std::vector<const SceneObject*>{shown.get()}));

    // The steps are plain function pointers, whose lambdas can capture nothing, so whatever a step
    // touches has to reach it through this.
    struct Parts {
        SceneObject &group, &shown, &hidden;
        CarBody& body;  // the shown one's
    };
    // The steps build on each other: each starts from the state the one before left. Enabling a
    // single body again appends it, giving 1, 0, but switching the parent off empties the list and
    // switching it on lists both afresh in the order the children were created, giving 0, 1.
    const struct {
        const char* step;
        void (*apply)(Parts&);
        std::vector<int> listed;  // 0 shown, 1 hidden, in the order they came alive
    } steps[] = {
        {"the hidden one switched on", [](Parts& p) { p.hidden.setActive(true); }, {0, 1}},
        {"the shown one's body disabled", [](Parts& p) { p.body.setEnabled(false); }, {1}},
        {"and enabled again: it comes last", [](Parts& p) { p.body.setEnabled(true); }, {1, 0}},
        {"their parent switched off", [](Parts& p) { p.group.setActive(false); }, {}},
        {"and on", [](Parts& p) { p.group.setActive(true); }, {0, 1}},
        {"the shown one destroyed", [](Parts& p) { destroy(p.shown); }, {1}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        // Taken before the step is applied, so a version change counts whether it comes at once or
        // during the frame.
        const std::uint64_t before = e.drawables().bodies.version();
        // Dereferences the shown object and its body on each pass, so the step that destroys them
        // has to stay last.
        Parts parts{*group, *shown, *hidden, *shownBody};
        s.apply(parts);
        e.frame(kDt);
        std::vector<const SceneObject*> want;
        for (int i : s.listed) want.push_back(i == 0 ? shown.get() : hidden.get());
        EXPECT_EQ(bodyObjects(e), want);
        EXPECT_NE(e.drawables().bodies.version(), before) << "a change the renderer's caches would miss";
    }
    e.loadScene("empty");
    e.frame(kDt);
    EXPECT_TRUE(e.drawables().bodies.empty()) << "a body of an unloaded scene is still listed";
}

TEST(Drawables, TheMainCameraIsTheFirstLiveMainOneThatDrawsTheWorld) {
    Engine e;
    Ref<Camera> ear, side, main;
    e.addScene("s", [&](Engine& en) {
        ear = en.createRoot("Ear")->addComponent<Camera>();
        ear->drawsWorld = false;  // carries the listener only
        side = en.createRoot("Side")->addComponent<Camera>();
        side->isMain = false;
        main = en.createRoot("Main")->addComponent<Camera>();
        en.createRoot("Sun")->addComponent<Light>();
    });
    e.loadScene("s");
    e.frame(kDt);
    // The list holds all enabled cameras, main or not; only mainCamera() filters them. Ear was
    // created first, so simply taking the first one would fail the next check.
    EXPECT_EQ(e.drawables().cameras.items().size(), 3u);
    EXPECT_EQ(e.drawables().mainCamera(), main.get());
    EXPECT_EQ(e.drawables().lights.items().size(), 1u);
    // Leaves Ear, which does not draw the world, and Side, which is not main. Neither may stand
    // in, so the answer is null.
    main->setEnabled(false);
    e.frame(kDt);
    EXPECT_EQ(e.drawables().mainCamera(), nullptr)
        << "a camera that draws nothing or is not the main one was taken";
}

}  // namespace
}  // namespace rd::test
