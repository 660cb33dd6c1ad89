#pragma once
// Tree searches the engine-sound behaviours share.
#include "platform/objects.h"

namespace rd {

struct ExtensionHelpers {
    /// The nearest ancestor of `s` that carries a T; `s` itself is not examined.
    /// Unset when the top of the hierarchy is passed without a match.
    template <class T>
    static ObjectRef GetFirstParentWithComponent(const ObjectRef& s) {
        ObjectRef result;
        ObjectRef current = s->parent();
        while (!result && current) {
            if (current->getComponent<T>()) result = current;
            else current = current->parent();
        }
        return result;
    }
};

}  // namespace rd
