#pragma once
// Scene loading. A load is a single-scene load: the named scene replaces the
// current one at the start of the next frame.
#include <string>
#include <string_view>

namespace rd {

class SceneManager {
public:
    virtual void loadScene(std::string_view name) = 0;
    virtual void loadScene(int buildIndex) = 0;
    /// Name and build index of the loaded scene ("" and -1 before the first load).
    virtual const std::string& activeSceneName() const = 0;
    virtual int activeSceneBuildIndex() const = 0;
    /// Asks the program to end once this frame is over: a window closes, a
    /// headless run (whose script decides when it ends) carries on.
    virtual void quit() = 0;

protected:
    ~SceneManager() = default;
};

}  // namespace rd
