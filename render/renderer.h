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
class Camera;
class VehicleCamera;
class CameraShake;
class CarMarker;
class RaceTrack;
class Surroundings;
class CarBody;
class TrackScenery;
struct Drawables;
struct VehiclePose;
class TitleBackdrop;
class Dashboard;
class EngineTrace;
class AdvertView;
class Image;
class TrackMap;
class Selectable;
class Button;
class Slider;
class Toggle;
class Dropdown;
class TextLabel;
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

    /// Draws the engine's current state into the bound framebuffer of `width` x
    /// `height` pixels: the 3D view at the render scale of those pixels,
    /// stretched over them, and everything flat over it at full size.
    void draw(Engine& engine, int width, int height);
    /// The framebuffer's pixels, top row first.
    Pixels read(int width, int height) const;

    /// What the front end noted about the run (first race, advert, the sound
    /// lab's trace); without one those parts are left out.
    void setObserver(const SceneObserver* observer) { observer_ = observer; }
    /// The 3D view's resolution as a fraction of the screen's, 0.5..1 (clamped);
    /// 0, as at first, picks it from the screen's pixel count (defaultRenderScale).
    void setRenderScale(float scale) { renderScale_ = scale; }
    /// The scale the 3D view is drawn at on a screen of `width` x `height`.
    float renderScale(int width, int height) const { return renderScaleFor(renderScale_, width, height); }
    /// The offscreen picture the last scaled 3D view went into (0 x 0 before one).
    const SceneTarget& sceneTarget() const { return scene_; }
    TextCache& text() { return text_; }
    const TextCache& text() const { return text_; }

    /// The drawing's view of one frame (render/frame.h).
    struct Frame;

private:
    // world.cpp
    /// The 3D view through the scene's main camera, when it has one that draws the world.
    void drawWorld(Frame& f);
    void refreshView(Engine& engine, Camera& camera);
    void drawScenery(Frame& f, const TrackScenery& scenery, float drawDistance);
    void drawFloor(const Drawables& d);
    void drawCars(Frame& f, const Drawables& d);
    void drawCar(const Frame& f, const CarBody& car, const Mat4& placement, float steer, float roll);
    /// The groups of `mesh` not turned away from `eye` (in the mesh's own frame), in runs.
    static void drawFacing(const Mesh& mesh, const std::vector<FacingGroup>& groups, Vec3 eye);
    /// A car's marker over its roof, its label for the 2D pass.
    void drawMarker(Frame& f, const CarMarker& marker, const VehiclePose& pose, float t);
    /// The sparks of the track's contacts.
    void drawSparks(Frame& f, const TrackScenery& scenery);
    const Mesh& bodyMesh(BodyStyle style, WheelLayout& wheels);
    // overlay.cpp
    void drawBackdrop(Frame& f, const TitleBackdrop& backdrop);
    void drawDashboard(Frame& f);
    /// The dashboard's status line, over the widgets.
    void drawDashboardStatus(Frame& f, const Dashboard& dashboard);
    void drawTrace(Frame& f, const EngineTrace& trace);
    void drawAdvert(Frame& f, const AdvertView& advert);
    // widgets.cpp
    void drawWidgets(Frame& f);

    MeshProgram meshes_;
    Mesh shadow_;
    // The opponent's marker (painted by its colour), and the sparks of this frame.
    Mesh marker_;
    Mesh sparks_;
    Batch2D batch_;
    TextCache text_;
    float renderScale_ = 0;
    SceneTarget scene_;
    /// The stadium: one mesh uploaded once, in parts by place, so that what is
    /// out of view is left out and each run of parts in view is one draw. Each
    /// part is there in each detail (all the full parts, then all the far ones
    /// in the same order, then the distant ones), so that runs of any are one
    /// draw; within a part its faces lie in groups by the way they face, so
    /// that those turned away from the eye are not sent.
    struct WorldPart {
        /// Each detail's groups, [begin, end) in `worldGroups_`.
        int groups[3][2];
        Vec3 min, max;
    };
    Mesh world_;
    std::vector<WorldPart> worldParts_;
    std::vector<FacingGroup> worldGroups_;
    /// What the world was built from: the track (held, so that another track
    /// at the same address is seen to be another), its widths and the start line.
    struct SceneryKey {
        const RaceTrack* track = nullptr;
        float halfWidth = 0, vergeWidth = 0, barrierOffset = 0, startLine = 0;
        friend bool operator==(const SceneryKey&, const SceneryKey&) = default;
    };
    SceneryKey worldKey_;
    Ref<RaceTrack> worldTrack_;
    Mesh floor_;
    Vec3 floorAt_[2];
    /// The main camera and what its object carries for the view, as of a
    /// version of the scene's components.
    struct View {
        Ref<Camera> camera;
        Ref<VehicleCamera> driving;
        Ref<CameraShake> shake;
        Ref<Surroundings> surroundings;
        std::uint64_t components = 0;
    };
    View view_;
    /// Each body style's meshes, built the first time a car of the style is drawn.
    struct Body {
        Mesh body, wheel;
        std::vector<FacingGroup> bodyGroups, wheelGroups;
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
    // What each entry of the engine's widget order is made of (widgets.cpp),
    // looked up once per generation of the order rather than every frame.
    struct WidgetParts {
        const Image* image = nullptr;
        TrackMap* map = nullptr;
        const Selectable* control = nullptr;
        const Button* button = nullptr;
        const Slider* slider = nullptr;
        const Toggle* toggle = nullptr;
        const Dropdown* dropdown = nullptr;
        const TextLabel* label = nullptr;
        /// The control a label of its own lies in, and that control's image.
        const Selectable* parentControl = nullptr;
        const Image* parentImage = nullptr;
        /// Caption children without a rectangle of their own.
        std::vector<const TextLabel*> captions;
        /// A map's outline in pixels with the points it can do without left
        /// out, as of the outline and the box it was fitted to.
        std::vector<Vec2> mapLine;
        std::size_t mapLinePoints = 0;
        float mapLineKey[5] = {};
    };
    std::vector<WidgetParts> widgetParts_;
    std::uint64_t widgetPartsGeneration_ = 0;
};

}  // namespace rd::gfx
