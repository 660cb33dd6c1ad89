#include "racecontrols/AIBekletCs.h"

namespace rd {

void AIBekletCs::onStart() { startRoutine(Bekle()); }

Routine AIBekletCs::Bekle() {
    co_await _wait;
    // The count is read afresh before each index: activating a child runs its
    // behaviours' creation calls, which may change the tree.
    SceneObject& self = object();
    for (int i = 0; i < self.childCount(); ++i) self.child(i)->setActive(true);
    finished_ = true;
}

void AIBekletCs::describe(Fields& f) const {
    Behaviour::describe(f);
    f.add("finished", finished_);
}

}  // namespace rd
