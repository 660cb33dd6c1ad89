/*
 * Runs a tree of scene objects frame by frame: it loads scenes, tells behaviours when they are
 * created, enabled, started and disabled, and resumes their routines. frame() fixes the order: a
 * pending load, queued starts, events, service ticks, frame calls, routines, after-frame calls,
 * then sound and freeing. Game code may add, disable or destroy things from inside these calls, so
 * the call and routine lists are walked by index, dropped entries leave holes that are closed
 * after the passes, and destroyed objects stay in memory until freeDestroyed(). While building_ is
 * set, lifecycle calls are held back.
 */
#include "engine/engine.h"

#include <algorithm>
#include <sstream>

#include "platform/ui.h"

namespace rd {

Engine::Engine(std::uint32_t seed) : random_(seed), root_(std::make_unique<SceneObject>(*this, "")) {}

Engine::~Engine() {
    // Tear the scene down without calls into game code: the engine is going away.
    building_ = true;
    // Coroutine handles do not free themselves, so each frame is destroyed by hand, while the
    // objects it may refer to still exist. An empty handle is a routine already dropped.
    for (auto& r : routines_)
        if (r.handle) r.handle.destroy();
    routines_.clear();
    root_.reset();
    deadObjects_.clear();
    deadComponents_.clear();
}

// --- scenes -----------------------------------------------------------------

void Engine::addScene(std::string name, SceneBuilder builder) {
    buildList_.push_back({std::move(name), std::move(builder)});
}

void Engine::loadScene(std::string_view name) {
    for (std::size_t i = 0; i < buildList_.size(); ++i)
        if (buildList_[i].name == name) {
            // Only noted here: frame() carries the load out near its start, so the calling code's
            // scene lives on until then. A later request before that replaces this one.
            pendingLoad_ = static_cast<int>(i);
            return;
        }
    report(nullptr, "loadScene", "no scene named '" + std::string(name) + "' in the build list");
}

void Engine::loadScene(int buildIndex) {
    if (buildIndex < 0 || buildIndex >= sceneCount()) {
        report(nullptr, "loadScene", "no scene with build index " + std::to_string(buildIndex));
        return;
    }
    pendingLoad_ = buildIndex;
}

ObjectRef Engine::createRoot(std::string name) { return root_->createChild(std::move(name)); }

ObjectRef Engine::find(std::string_view path) const {
    if (path.starts_with("//")) {
        // For "//Car/Wheel", first is "Car" and rest is "Wheel". The first object named Car
        // decides the result: others of that name further on are not tried if it has no Wheel.
        path.remove_prefix(2);
        const auto slash = path.find('/');
        const std::string_view first = path.substr(0, slash);
        const std::string_view rest = slash == std::string_view::npos ? "" : path.substr(slash + 1);
        // Depth first, in hierarchy order, inactive objects included.
        std::vector<const SceneObject*> stack{root_.get()};
        while (!stack.empty()) {
            const SceneObject* o = stack.back();
            stack.pop_back();
            if (o != root_.get() && o->name() == first)
                return rest.empty() ? ObjectRef(const_cast<SceneObject*>(o)) : o->find(rest);
            for (int i = o->childCount() - 1; i >= 0; --i) stack.push_back(o->child(i).get());
        }
        return {};
    }
    return root_->find(path);
}

void Engine::carryOutLoad() {
    const int index = pendingLoad_;
    // Cleared before anything else runs, so that a load asked for by the old scene's disabled
    // calls or by the builder is kept for the next frame.
    pendingLoad_ = -1;
    // A new scene starts running: a pause belonged to the scene it ends.
    time_.paused_ = false;
    unloadScene();
    activeIndex_ = index;
    activeName_ = buildList_[static_cast<std::size_t>(index)].name;
    building_ = true;
    buildList_[static_cast<std::size_t>(index)].build(*this);
    building_ = false;
    // The creation calls come only now, with the whole tree in place, so an onCreate can find
    // objects that the builder made after its own.
    creationPass(*root_);
}

void Engine::unloadScene() {
    while (root_->childCount() > 0) destroyObject(*root_->child(root_->childCount() - 1));
    startQueue_.clear();
    // Empty now, so the new scene's types order the groups afresh.
    compact(frameCalls_, &Behaviour::frameSlot_);
    compact(afterFrameCalls_, &Behaviour::afterFrameSlot_);
    // Freed here rather than at the frame's end, so the old scene's objects are gone before the
    // new one is built. It follows the unloading loop, whose disabled calls still need them.
    freeDestroyed();
    assets_.dropReplaced();
}

void Engine::creationPass(SceneObject& o) {
    // An inactive object ends its branch. Its behaviours get their creation call when
    // hierarchyChanged() finds the object active for the first time.
    if (!o.activeInHierarchy()) return;
    for (int i = 0; i < o.componentCount(); ++i)
        if (auto* b = o.component(i).asBehaviour()) updateLifecycle(*b);
    for (int i = 0; i < o.childCount(); ++i) {
        SceneObject* child = o.children_[static_cast<std::size_t>(i)].get();
        creationPass(*child);
    }
}

// --- the dispatcher ---------------------------------------------------------

void Engine::updateLifecycle(Behaviour& b) {
    sceneChanged();
    // Brings a behaviour in line with its flags and its object's state, and can be called at any
    // time. During a build it does nothing, as creationPass() visits the active objects
    // afterwards.
    if (building_ || !b.alive()) return;
    SceneObject& o = b.object();
    if (!o.activeInHierarchy()) {
        if (b.live_) setLive(b, false);
        return;
    }
    if (!b.created_) {
        // Set before the call, so that an onCreate which leads back here does not run twice.
        // Creation needs an active object but not an enabled behaviour.
        b.created_ = true;
        guard(&b, "creation", [&] { b.onCreate(); });
        if (!b.alive()) return;
    }
    // Worked out after onCreate, which may have disabled the behaviour or deactivated its object.
    // If a nested call has already made the change, live_ matches and nothing is repeated.
    const bool want = b.enabled_ && o.activeInHierarchy();
    if (want != b.live_) setLive(b, want);
}

void Engine::setLive(Behaviour& b, bool live) {
    // Set before any game code runs, so that a nested updateLifecycle() sees the new state.
    b.live_ = live;
    if (live) {
        if (b.frameCall_) addCall(frameCalls_, b.frameSlot_, b, b.callType_->frame);
        if (b.afterFrameCall_) addCall(afterFrameCalls_, b.afterFrameSlot_, b, b.callType_->afterFrame);
        // The start is queued once, however often the behaviour goes off and on before the start
        // pass; once started_ is set it is not queued again.
        if (!b.started_ && !b.startQueued_) {
            b.startQueued_ = true;
            startQueue_.emplace_back(&b);
        }
        guard(&b, "enabled", [&] { b.onEnabled(); });
    } else {
        // Both slots are given up before onDisabled runs. dropCall() passes over a negative slot,
        // so a behaviour without one of the calls needs no check here.
        dropCall(frameCalls_, b.frameSlot_, b);
        dropCall(afterFrameCalls_, b.afterFrameSlot_, b);
        guard(&b, "disabled", [&] { b.onDisabled(); });
    }
}

void Engine::objectActivated(SceneObject& o, bool active) {
    if (o.activeSelf_ == active) return;
    o.activeSelf_ = active;
    sceneChanged();
    widgetOrder_.changed();
    const bool parentActive = o.parent_ ? o.parent_->activeInHierarchy_ : true;
    if (!parentActive) return;  // nothing changes in the hierarchy
    hierarchyChanged(o);
}

void Engine::hierarchyChanged(SceneObject& o) {
    const bool now = (o.parent_ ? o.parent_->activeInHierarchy_ : true) && o.activeSelf_;
    if (now == o.activeInHierarchy_) return;
    // Set before the calls below, so that startRoutine() refuses a routine that an onDisabled
    // tries to start on this object.
    o.activeInHierarchy_ = now;
    if (!building_) {
        for (int i = 0; i < o.componentCount(); ++i) {
            if (auto* b = o.component(i).asBehaviour()) {
                // Deactivation ends the object's routines for good; activating it again does not
                // bring them back.
                if (!now) dropRoutines(*b);
                updateLifecycle(*b);
            }
        }
    }
    // Children by index, the count read afresh: a call above may change the tree.
    for (int i = 0; i < o.childCount(); ++i) {
        SceneObject& child = *o.children_[static_cast<std::size_t>(i)];
        // A child that is off by itself and already counted inactive cannot change, so its whole
        // branch is skipped.
        if (child.activeSelf_ || child.activeInHierarchy_) hierarchyChanged(child);
    }
}

void Engine::componentAdded(Component& c) {
    sceneChanged();
    widgetOrder_.componentAdded(c);
    // A new rectangle or canvas can change the parent of any rectangle below it.
    componentsChanged();
    // On an active object outside a build, onCreate and onEnabled run right here, before the code
    // that added the component goes on; onStart waits for the start pass.
    if (auto* b = c.asBehaviour()) updateLifecycle(*b);
}

void Engine::runStartPass() {
    // A start that queues another start runs it in this same pass.
    for (std::size_t i = 0; i < startQueue_.size(); ++i) {
        Behaviour* b = startQueue_[i].get();
        if (!b) continue;
        // Cleared even when the behaviour is not live now, so that setLive() can queue it again
        // when it is next enabled.
        b->startQueued_ = false;
        if (b->live_ && !b->started_) {
            b->started_ = true;
            // The bare address replaces the slot's entry and so removes the waiting mark that
            // addCall() set. This pass comes before the frame calls, so onStart precedes the first
            // of them.
            const auto self = reinterpret_cast<std::uintptr_t>(b);
            if (b->frameSlot_ >= 0)
                groupOf(frameCalls_, *b).slots[static_cast<std::size_t>(b->frameSlot_)] = self;
            if (b->afterFrameSlot_ >= 0)
                groupOf(afterFrameCalls_, *b).slots[static_cast<std::size_t>(b->afterFrameSlot_)] = self;
            guard(b, "start", [&] { b->onStart(); });
        }
    }
    startQueue_.clear();
}

void Engine::addCall(CallList& list, int& slot, Behaviour& b, Behaviour::CallType::Run run) {
    static_assert(alignof(Behaviour) > kWaiting, "the waiting mark needs the address's low bit");
    const auto type = static_cast<std::size_t>(b.callType_->id);
    // The table goes from type id to group index, with -1 for a type that has no group yet.
    if (type >= list.groupOfType.size()) list.groupOfType.resize(type + 1, -1);
    int& index = list.groupOfType[type];
    if (index < 0) {
        // Groups past used are left from earlier scenes and are taken again with their storage.
        // Each is held by pointer, so growing this vector does not move a group whose calls are
        // running.
        if (list.used == list.groups.size()) list.groups.push_back(std::make_unique<CallGroup>());
        index = static_cast<int>(list.used++);
        CallGroup& fresh = *list.groups[static_cast<std::size_t>(index)];
        fresh.run = run;
        fresh.type = b.callType_->id;
        fresh.order = b.callType_->order;
        fresh.whilePaused = b.callType_->whilePaused;
        fresh.holes = false;
        fresh.slots.clear();
        // After every group of its order or a lower one: a stable place.
        auto at = list.order.begin();
        while (at != list.order.end() && list.groups[*at]->order <= fresh.order) ++at;
        // With groups of orders 0, 0 and 10, a new group of order 0 goes in third, before the 10.
        // Only this list of indexes shifts; the groups keep their places, so groupOfType stays
        // right.
        list.order.insert(at, static_cast<std::size_t>(index));
    }
    std::vector<std::uintptr_t>& slots = list.groups[static_cast<std::size_t>(index)]->slots;
    slot = static_cast<int>(slots.size());
    // A behaviour not yet started carries the waiting mark in the low bit, which the alignment
    // leaves free. One that is enabled again after its start goes in unmarked.
    slots.push_back(reinterpret_cast<std::uintptr_t>(&b) | (b.started_ ? 0 : kWaiting));
}

void Engine::dropCall(CallList& list, int& slot, const Behaviour& b) {
    if (slot < 0) return;
    CallGroup& group = groupOf(list, b);
    // The entry is blanked, not erased: erasing would shift the other behaviours' slots and the
    // positions of a pass under way. compact() closes the gap later.
    group.slots[static_cast<std::size_t>(slot)] = kGivenUp;
    group.holes = list.holes = true;
    slot = -1;
}

void Engine::runCalls(CallList& list, bool pausedOnly) {
    // Every group's size is read before any call: behaviours that come alive
    // during the pass are appended (groups for new types too) and wait for the
    // next one. By index, since the list of groups may grow meanwhile.
    // The order is read once too, into storage kept from frame to frame.
    list.passOrder = list.order;
    for (const std::size_t g : list.passOrder) list.groups[g]->passSize = list.groups[g]->slots.size();
    for (const std::size_t g : list.passOrder) {
        CallGroup& group = *list.groups[g];
        // The slots may grow during the run, so the size noted above is the limit. In a paused
        // frame only groups marked whilePaused are run.
        if (group.passSize > 0 && (!pausedOnly || group.whilePaused)) group.run(group.slots, group.passSize);
    }
}

void Engine::compact(CallList& list, int Behaviour::*slot) {
    // Must not run during a pass, since it moves entries. frame() calls it after the passes, and a
    // scene load does so before them.
    if (!list.holes) return;
    bool empty = true;
    for (std::size_t g = 0; g < list.used; ++g) {
        CallGroup& group = *list.groups[g];
        if (group.holes) {
            std::size_t out = 0;
            for (const std::uintptr_t entry : group.slots)
                if (entry != kGivenUp) {
                    // Slots of A, a hole and B become A and B, and B's slot number goes from 2 to
                    // 1. The mark is masked off to reach the behaviour, but the entry moves with
                    // it, so a waiting B still waits.
                    reinterpret_cast<Behaviour*>(entry & ~kWaiting)->*slot = static_cast<int>(out);
                    group.slots[out++] = entry;
                }
            group.slots.resize(out);
            group.holes = false;
        }
        if (!group.slots.empty()) empty = false;
    }
    list.holes = false;
    if (!empty) return;
    // Nothing left: the next types to come alive order the groups afresh.
    for (std::size_t g = 0; g < list.used; ++g)
        list.groupOfType[static_cast<std::size_t>(list.groups[g]->type)] = -1;
    // Only the count returns to 0; the group objects stay allocated for addCall() to use again.
    list.used = 0;
    list.order.clear();
}

void Engine::queuePadButton(PadButton button, bool down) {
    // Queued, so the button acts in the event pass of a frame. Whether the pad is connected is
    // asked then, not when the button was reported.
    queueEvent([this, button, down] {
        if (!gamepad_.connected()) return;
        gamepad_.setHeld(button, down);
        for (const PadBinding& b : kPadBindings) {
            if (b.button != button) continue;
            // A held binding follows the button both down and up, while the others give one key
            // press on the way down. The loop goes on after a match, so one button can work
            // several keys.
            if (b.held) keyboard_.setPadHeld(b.key, down);
            else if (down) keyboard_.press(b.key);
        }
        if (!down) return;
        switch (button) {
            case PadButton::Up:
                pointers_.moveFocus({0, -1});
                break;
            case PadButton::Down:
                pointers_.moveFocus({0, 1});
                break;
            case PadButton::Left:
                pointers_.moveFocus({-1, 0});
                break;
            case PadButton::Right:
                pointers_.moveFocus({1, 0});
                break;
            case PadButton::South:
                pointers_.pressFocus();
                break;
            default:
                break;
        }
    });
}

void Engine::frame(float unscaledDelta) {
    if (unscaledDelta < 0) unscaledDelta = 0;
    time_.frame_ += 1;
    time_.unscaledDelta_ = unscaledDelta;
    time_.unscaledTime_ += unscaledDelta;
    // A pause asked for during a frame takes effect from the next, so a frame
    // is paused or not all through.
    const bool paused = time_.paused_;
    // At scale 0.5, a frame of 0.02 s moves the game by 0.01 s. A paused frame moves it by 0,
    // while the unscaled time goes on.
    time_.delta_ = paused ? 0.0f : unscaledDelta * time_.scale_;
    time_.time_ += time_.delta_;
    keyboard_.beginFrame();

    // The paused flag was read above, so a scene loaded from a paused frame gets its start calls
    // in this frame, but its ordinary frame calls and routines begin with the next.
    if (pendingLoad_ >= 0) carryOutLoad();
    runStartPass();

    std::vector<std::function<void()>> events;
    // The list is swapped out first: an event that queues another adds it to the fresh list, where
    // it waits for the next frame.
    events.swap(events_);
    for (auto& e : events) guard(nullptr, "event", e);
    // By index: a tick may add another, which runs from the next frame on.
    for (std::size_t i = 0, n = serviceTicks_.size(); i < n; ++i) {
        // A copy, since a tick that adds another may make the vector move its elements while this
        // one is running.
        const std::function<void()> tick = serviceTicks_[i];
        guard(nullptr, "service", tick);
    }

    // Events, service ticks and sound go on through a pause; routines and after-frame calls do
    // not.
    if (paused) {
        runCalls(frameCalls_, true);
    } else {
        runCalls(frameCalls_);
        runRoutinePass();
        runCalls(afterFrameCalls_);
    }
    compact(frameCalls_, &Behaviour::frameSlot_);
    compact(afterFrameCalls_, &Behaviour::afterFrameSlot_);

    // The sources keep the game's clock whether or not anything renders them,
    // so what the game does never depends on the sound output.
    if (audioOutput_) audioOutput_->render(*this, unscaledDelta);
    // Sources follow unscaled time, so neither a pause nor the time scale slows them here. At
    // pitch 1.5, a frame of 0.02 s moves a source 0.03 s on.
    for (AudioSource* s : sources_)
        if (s->isPlaying()) s->advance(static_cast<double>(unscaledDelta) * s->pitch);
    // Last in the frame, so that a pointer to something destroyed in the passes above stays valid
    // until they are over.
    freeDestroyed();
}

// --- routines ---------------------------------------------------------------

void Engine::startRoutine(Behaviour& owner, Routine routine) {
    // From here on the engine owns the coroutine, and every way out must either destroy it or list
    // it.
    Routine::Handle h = routine.release();
    if (!h) return;
    if (!owner.alive() || !owner.object().activeInHierarchy()) {
        h.destroy();
        report(&owner, "startRoutine", "routine not started: the object is inactive");
        return;
    }
    h.promise().clock = this;
    // The first stretch runs at once, inside the caller's call. Only a routine that then waits is
    // listed and counted; one that finishes, fails or is dropped has already been destroyed by
    // resume().
    if (resume(h, &owner)) {
        routines_.push_back({h, &owner});
        owner.routines_ += 1;
    }
}

bool Engine::resume(Routine::Handle h, Behaviour* owner) {
    // Runs the routine up to its next wait and returns whether it is still to be kept; on false it
    // has been destroyed. running_ is a stack, because a routine may start another while it runs.
    running_.push_back({h, owner, false});
    h.resume();
    const bool dropped = running_.back().dropped;
    running_.pop_back();

    auto& p = h.promise();
    if (p.error) {
        // The error is taken out of the promise first, as destroying the coroutine destroys the
        // promise too.
        std::exception_ptr error = std::exchange(p.error, nullptr);
        h.destroy();
        try {
            std::rethrow_exception(error);
        } catch (const EngineError& e) {
            report(owner, "routine", std::string(e.kind()) + ": " + e.what());
        }
        return false;
    }
    // A drop asked for while the routine was executing is carried out here, now that it has handed
    // control back.
    if (h.done() || dropped) {
        h.destroy();
        return false;
    }
    return true;
}

void Engine::runRoutinePass() {
    // Routines started during this pass are appended and wait for the next one.
    const std::size_t n = routines_.size();
    const double now = time_.time();
    for (std::size_t i = 0; i < n; ++i) {
        Routine::Handle h = routines_[i].handle;
        if (!h) continue;
        auto& p = h.promise();
        // A little slack, so that 60 frames of 1/60 s make one second.
        const bool ready = p.resumeFrame >= 0 ? time_.frameCount() > p.resumeFrame : now + 1e-5 >= p.resumeAt;
        // A resumeFrame of 0 or more waits for a later frame: 10 resumes in frame 11 at the
        // earliest. Otherwise game time decides, and the slack lets a wait until 1.0 end at
        // 0.999995.
        if (!ready) continue;
        Behaviour* owner = routines_[i].owner;
        // The entry is looked up again by index, as the list may have grown. If dropRoutines()
        // emptied it meanwhile, the owner's count has already been lowered and must not be lowered
        // twice.
        if (!resume(h, owner) && routines_[i].handle) {
            routines_[i].handle = {};
            owner->routines_ -= 1;
        }
    }
    // Emptied entries are removed only after the loop, so that the indexes hold while routines
    // run.
    std::erase_if(routines_, [](const WaitingRoutine& s) { return !s.handle; });
}

void Engine::dropRoutines(Behaviour& b) {
    // A routine that is executing right now cannot be destroyed under its own
    // feet: it is flagged and freed when it hands control back.
    for (auto& r : running_)
        if (r.owner == &b) r.dropped = true;
    if (b.routines_ == 0) return;
    for (auto& r : routines_) {
        if (r.owner != &b || !r.handle) continue;
        const bool executing = std::any_of(running_.begin(), running_.end(),
                                           [&](const ResumedRoutine& x) { return x.handle == r.handle; });
        // An executing routine is left for resume() to destroy through its dropped flag. Its entry
        // is emptied all the same, so the pass will not resume it again.
        if (!executing) r.handle.destroy();
        r.handle = {};
        b.routines_ -= 1;
    }
}

// --- destruction ------------------------------------------------------------

void Engine::markDestroyed(SceneObject& o) {
    // Children go before their parent. Routines and live behaviours are looked for again, since
    // the disabled calls made by destroyObject() may have added or enabled some.
    for (int i = 0; i < o.childCount(); ++i) markDestroyed(*o.children_[static_cast<std::size_t>(i)]);
    for (auto& c : o.components_) {
        if (auto* b = c->asBehaviour()) {
            dropRoutines(*b);
            if (b->live_) setLive(*b, false);
        }
        widgetOrder_.componentGone(*c);
        c->markDestroyed();
    }
    o.markDestroyed();
}

void Engine::destroyObject(SceneObject& o) {
    // A second request for the same object does nothing, and the root cannot be destroyed, so the
    // parent used below exists.
    if (!o.alive() || &o == root_.get()) return;
    sceneChanged();
    componentsChanged();
    // Disabled calls, deepest last in hierarchy order, while everything is still reachable.
    std::vector<SceneObject*> order;
    // Children are pushed last to first, so they come off in order: A with children B and C, and D
    // under B, gives A, B, D, C. The list is complete before any game code can change the tree.
    std::vector<SceneObject*> stack{&o};
    while (!stack.empty()) {
        SceneObject* x = stack.back();
        stack.pop_back();
        order.push_back(x);
        for (int i = x->childCount() - 1; i >= 0; --i)
            stack.push_back(x->children_[static_cast<std::size_t>(i)].get());
    }
    for (SceneObject* x : order)
        for (int i = 0; i < x->componentCount(); ++i)
            if (auto* b = x->component(i).asBehaviour()) {
                dropRoutines(*b);
                if (b->live_) setLive(*b, false);
            }
    if (!o.alive()) return;  // a disabled call destroyed it already
    markDestroyed(o);
    SceneObject* parent = o.parent_;
    auto& siblings = parent->children_;
    auto it = std::find_if(siblings.begin(), siblings.end(), [&](auto& p) { return p.get() == &o; });
    if (it != siblings.end()) {
        // The object leaves the tree at once, with its children still inside it, but is only freed
        // by freeDestroyed(), so callers further up may still hold it.
        deadObjects_.push_back(std::move(*it));
        siblings.erase(it);
    }
}

void Engine::destroyComponent(Component& c) {
    if (!c.alive()) return;
    sceneChanged();
    componentsChanged();
    if (auto* b = c.asBehaviour()) {
        dropRoutines(*b);
        if (b->live_) setLive(*b, false);
        // The disabled call may itself have destroyed this component or its object, and then the
        // work is done.
        if (!c.alive()) return;
    }
    widgetOrder_.componentGone(c);
    c.markDestroyed();
    auto& list = c.object().components_;
    auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == &c; });
    if (it != list.end()) {
        deadComponents_.push_back(std::move(*it));
        list.erase(it);
    }
}

void Engine::freeDestroyed() {
    // Components taken off singly go first, while the objects they belonged to still exist.
    deadComponents_.clear();
    deadObjects_.clear();
}

// --- audio and look-ups -----------------------------------------------------

void Engine::sourceLive(AudioSource& s, bool live) {
    if (live) {
        // frame() advances every source listed here through a plain pointer, so a source must be
        // taken off before it is freed.
        sources_.push_back(&s);
    } else {
        std::erase(sources_, &s);
    }
}

Component* Engine::firstActive(bool (*match)(Component&)) const {
    Component* found = nullptr;
    std::vector<const SceneObject*> stack;
    for (int i = root_->childCount() - 1; i >= 0; --i)
        stack.push_back(root_->children_[static_cast<std::size_t>(i)].get());
    while (!stack.empty() && !found) {
        const SceneObject* o = stack.back();
        stack.pop_back();
        // An inactive object hides its whole branch. Whether a component is enabled is not looked
        // at here, so the match function must ask. The walk is depth first in hierarchy order and
        // gives null when nothing matches.
        if (!o->activeInHierarchy()) continue;
        for (auto& c : o->components_)
            if (match(*c)) {
                found = c.get();
                break;
            }
        for (int i = o->childCount() - 1; i >= 0; --i)
            stack.push_back(o->children_[static_cast<std::size_t>(i)].get());
    }
    return found;
}

AudioListener* Engine::sceneListener() {
    // The tree is walked again only after the scene's version has changed. Finding no listener is
    // remembered in the same way.
    if (listenerVersion_ != sceneVersion_) {
        listener_ = static_cast<AudioListener*>(firstActive([](Component& c) {
            auto* l = dynamic_cast<AudioListener*>(&c);
            return l && l->isEnabled();
        }));
        listenerVersion_ = sceneVersion_;
    }
    return listener_;
}

Ref<Camera> Engine::mainCamera() const {
    // Searched afresh at each call, unlike the listener. The static cast is sound because the
    // match accepts nothing but a Camera.
    return Ref<Camera>(static_cast<Camera*>(firstActive([](Component& c) {
        auto* cam = dynamic_cast<Camera*>(&c);
        return cam && cam->isMain && cam->isEnabled();
    })));
}

// --- errors -----------------------------------------------------------------

void Engine::report(const Component* where, std::string_view call, std::string_view message) {
    std::ostringstream line;
    line << "frame " << time_.frameCount() << ": ";
    if (where)
        line << (where->alive() ? where->object().path() : std::string("(destroyed)")) << ": "
             << where->typeName() << '.';
    line << call << ": " << message;
    errors_.count += 1;
    // The count takes in every report, while only the latest 200 lines are kept: the 201st pushes
    // out the oldest. The sink, if set, gets each line as it comes.
    errors_.lines.push_back(line.str());
    if (errors_.lines.size() > 200) errors_.lines.erase(errors_.lines.begin());
    if (errors_.sink) errors_.sink(errors_.lines.back());
}

}  // namespace rd
