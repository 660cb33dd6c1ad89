// The components made for drawing come and go from the engine's live lists.
#include "platform/drawing.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "engine/engine.h"

namespace rd {

// Takes the first enabled camera in the list that is both main and draws the world, or gives null.
// Engine::mainCamera() walks the scene tree instead and does not ask for drawsWorld.
Camera* Drawables::mainCamera() const {
    for (Camera* c : cameras.items())
        if (c->isMain && c->drawsWorld) return c;
    return nullptr;
}

// Each pair below keeps a component in its list just while it is live. Engine::setLive() makes
// both calls, and destruction goes through it too, so a list does not keep a pointer to a
// component destroyed in a running engine.
void Camera::onEnabled() { engine().drawables().cameras.add(*this); }
void Camera::onDisabled() { engine().drawables().cameras.remove(*this); }
void Light::onEnabled() { engine().drawables().lights.add(*this); }
void Light::onDisabled() { engine().drawables().lights.remove(*this); }
void CarBody::onEnabled() { engine().drawables().bodies.add(*this); }
void CarBody::onDisabled() { engine().drawables().bodies.remove(*this); }
void TrackScenery::onEnabled() { engine().drawables().tracks.add(*this); }
void TrackScenery::onDisabled() { engine().drawables().tracks.remove(*this); }
void Turntable::onEnabled() { engine().drawables().turntables.add(*this); }
void Turntable::onDisabled() { engine().drawables().turntables.remove(*this); }
void TitleBackdrop::onEnabled() { engine().drawables().backdrops.add(*this); }
void TitleBackdrop::onDisabled() { engine().drawables().backdrops.remove(*this); }
void Dashboard::onEnabled() { engine().drawables().dashboards.add(*this); }
void Dashboard::onDisabled() { engine().drawables().dashboards.remove(*this); }
void EngineTrace::onEnabled() { engine().drawables().traces.add(*this); }
void EngineTrace::onDisabled() { engine().drawables().traces.remove(*this); }
void AdvertView::onEnabled() { engine().drawables().adverts.add(*this); }
void AdvertView::onDisabled() { engine().drawables().adverts.remove(*this); }

void CarBody::describeBody(Fields& f) const {
    f.add("body", bodyStyleName(style));
    // Room for '#', six hex digits and the closing zero, which holds for channels from 0 to 1. A
    // channel of 0.5 gives 127.5, rounds to 128 and prints as 80.
    char hex[8];
    auto byte = [](float c) { return static_cast<int>(std::lround(c * 255.0f)); };
    std::snprintf(hex, sizeof hex, "#%02X%02X%02X", byte(paint.r), byte(paint.g), byte(paint.b));
    f.add("color", std::string(hex));
}

void CarBody::describe(Fields& f) const {
    Behaviour::describe(f);
    describeBody(f);
}

}  // namespace rd
