#pragma once
// The drawing's view of one frame, shared by the renderer's parts.
#include "engine/engine.h"
#include "platform/maths.h"
#include "platform/vehicle.h"
#include "render/renderer.h"

namespace rd::gfx {

struct Renderer::Frame {
    Engine& engine;
    int width, height;
    /// Pixels per reference pixel of a 1280 x 720 screen, by height: text and
    /// HUD parts keep their size relative to the window.
    float ui;
    Mat4 viewProjection;
    Vec3 eye;
    /// Where the picture is seen from: the eye moved by the camera's shake,
    /// which tells which faces are turned away.
    Vec3 viewpoint{};
    /// The car the camera follows and its controller, when there is one.
    const SceneObject* playerCar = nullptr;
    const VehicleController* player = nullptr;
    const VehicleCamera* camera = nullptr;
    bool firstPerson = false;

    /// A world point on screen in pixels; false when behind the camera.
    bool toScreen(Vec3 p, float& x, float& y) const {
        const Vec4 c = viewProjection.project(p);
        if (c.w <= 0.01f) return false;
        x = (c.x / c.w * 0.5f + 0.5f) * static_cast<float>(width);
        y = (0.5f - c.y / c.w * 0.5f) * static_cast<float>(height);
        return true;
    }
};

Color withAlpha(Color c, float a);
Color mixColor(Color a, Color b, float t);

}  // namespace rd::gfx
