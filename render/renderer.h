#pragma once
// Draws one frame of the engine's loaded scene with OpenGL ES 3.0: the 3D world
// of the race or the garage's showroom, then the widgets, the heads-up display
// and an advert on screen. It only reads the scene; it never changes game state.
// Needs a current OpenGL ES 3.0 context (the window's or the offscreen one).
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "render/gpu.h"
#include "render/meshes.h"
#include "render/pixels.h"
#include "render/text.h"

namespace rd {
class Engine;
class SceneObject;
class CarModel;
}  // namespace rd

namespace rd::gfx {

class SceneObserver;

class Renderer {
public:
    /// The labels' faces come from `fonts` (text().ok() tells whether they could be had).
    explicit Renderer(const FontSource& fonts = systemFontFiles);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    /// Draws the engine's current state into the bound framebuffer of `width` x `height` pixels.
    void draw(Engine& engine, int width, int height);
    /// The framebuffer's pixels, top row first.
    Pixels read(int width, int height) const;

    /// What the front end noted about the run (first race, advert, the sound
    /// lab's trace); without one those parts are left out.
    void setObserver(const SceneObserver* observer) { observer_ = observer; }
    TextCache& text() { return text_; }
    const TextCache& text() const { return text_; }

    /// The drawing's view of one frame (desktop/frame.h).
    struct Frame;

private:
    // world.cpp
    void drawRace(Frame& f);
    /// The opponent's marker over its roof and the sparks of contacts (world.cpp).
    void drawMarkersAndSparks(Frame& f, const ObjectRef& trackObject);
    void drawShowroom(Frame& f);
    void drawCar(Frame& f, const SceneObject& car, const CarModel& model, const Mat4& placement, float steer,
                 float roll);
    const Mesh& bodyMesh(BodyStyle style, WheelLayout& wheels);
    // overlay.cpp
    void drawBoot(Frame& f);
    void drawHud(Frame& f);
    void drawDashboard(Frame& f);
    void drawSoundLab(Frame& f);
    void drawAdvert(Frame& f);
    // widgets.cpp
    void drawWidgets(Frame& f);

    MeshProgram meshes_;
    Mesh shadow_;
    // The opponent's marker (painted by its colour), and the sparks of this frame.
    Mesh marker_;
    Mesh sparks_;
    Batch2D batch_;
    TextCache text_;
    struct WorldPart {
        Mesh mesh;
        Vec3 min, max;
    };
    std::vector<WorldPart> world_;
    std::uint64_t worldKey_ = 0;
    Mesh floor_;
    std::uint64_t floorKey_ = 0;
    /// Each body style's meshes, built the first time a car of the style is drawn.
    struct Body {
        Mesh body, wheel;
        WheelLayout layout;
        bool built = false;
    };
    std::array<Body, kBodyStyles.size()> bodies_;
    const SceneObserver* observer_ = nullptr;
    // Where the showroom models' labels go, filled by the 3D pass for the 2D pass.
    struct Label {
        float x, y;
        std::string text;
        Color color;
    };
    std::vector<Label> labels_;
};

}  // namespace rd::gfx
