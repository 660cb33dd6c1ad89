// The 3D views: the race seen from the driving camera, and the garage's showroom.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/race.h"
#include "platform/screen.h"
#include "render/frame.h"
#include "scenes/carmodel.h"

namespace rd::gfx {

namespace {

const Color kSkyTop{0.33f, 0.55f, 0.86f, 1};
const Color kHorizon{0.74f, 0.83f, 0.92f, 1};

/// Every active object carrying a T, in hierarchy order.
template <class T, class F>
void eachActive(const SceneObject& o, F&& visit) {
    if (!o.activeInHierarchy()) return;
    if (auto t = o.getComponent<T>()) visit(o, *t);
    for (int i = 0; i < o.childCount(); ++i) eachActive<T>(*o.child(i), visit);
}

/// Whether any of a box lies inside the view: false only when all eight corners
/// are beyond one plane of the view volume.
bool inView(const Mat4& viewProjection, Vec3 lo, Vec3 hi) {
    int outside[6] = {0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 8; ++i) {
        const Vec3 p{i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z};
        const Vec4 c = viewProjection.project(p);
        outside[0] += c.x < -c.w;
        outside[1] += c.x > c.w;
        outside[2] += c.y < -c.w;
        outside[3] += c.y > c.w;
        outside[4] += c.z < -c.w;
        outside[5] += c.z > c.w;
    }
    for (int n : outside)
        if (n == 8) return false;
    return true;
}

/// A fingerprint of the points, to rebuild the world only when the track changes.
std::uint64_t pointsKey(const std::vector<Vec3>& points) {
    std::uint64_t key = points.size();
    for (const Vec3& p : points) {
        for (float v : {p.x, p.z}) {
            std::uint32_t bits = 0;
            std::memcpy(&bits, &v, sizeof bits);
            key = (key ^ bits) * 1099511628211ull;  // FNV-1a's prime: unsigned, so it wraps by definition
        }
    }
    return key;
}

}  // namespace

const Mesh& Renderer::bodyMesh(BodyStyle style, WheelLayout& wheels) {
    Body& b = bodies_[static_cast<std::size_t>(style)];
    if (!b.built) {
        b.body = Mesh(carBody(style, b.layout));
        b.wheel = Mesh(wheel(b.layout));
        b.built = true;
    }
    wheels = b.layout;
    return b.body;
}

void Renderer::drawCar(Frame&, const SceneObject&, const CarModel& model, const Mat4& placement, float steer,
                       float roll) {
    WheelLayout w;
    const Mesh& body = bodyMesh(model.bodyStyle, w);
    meshes_.setModel(placement, model.color);
    body.draw();
    const Mesh& wheelMesh = bodies_[static_cast<std::size_t>(model.bodyStyle)].wheel;
    for (int i = 0; i < 4; ++i) {
        const bool front = i < 2;
        const float side = (i % 2 == 0) ? -1.0f : 1.0f;
        const Vec3 at{side * w.halfTrack, w.radius, front ? w.frontZ : w.rearZ};
        Mat4 m = placement * Mat4::translate(at);
        if (front) m = m * Mat4::yaw(steer);
        m = m * Mat4::pitch(roll);
        meshes_.setModel(m, model.color);
        wheelMesh.draw();
    }
}

void Renderer::drawRace(Frame& f) {
    Engine& engine = f.engine;
    // The camera and the car it follows.
    const ObjectRef cameraObject = engine.find("MainCamera");
    if (cameraObject) {
        if (auto vc = cameraObject->getComponent<VehicleCamera>()) {
            f.camera = vc.get();
            if (vc->target && vc->target->activeInHierarchy()) f.playerCar = vc->target.get();
        }
    }
    if (f.playerCar) {
        if (auto c = f.playerCar->getComponent<VehicleController>()) f.player = c.get();
    }
    const bool valid =
        f.camera && f.camera->activePreset >= 0 && f.camera->activePreset < f.camera->presets.size();
    const bool topDown = valid && f.camera->presets[f.camera->activePreset].name == "topdown";
    f.firstPerson = valid && f.camera->isFirstPerson();

    const float aspect = static_cast<float>(f.width) / static_cast<float>(std::max(f.height, 1));
    const Camera* camera = cameraObject ? cameraObject->getComponent<Camera>().get() : nullptr;
    Mat4 view, projection;
    Vec3 eye{80, 2.2f, -150};
    if (camera) {
        view = camera->view();
        // A contact shakes the picture, not the camera (nor the listener on it).
        if (const Ref<CameraShake> shake = cameraObject->getComponent<CameraShake>())
            view = Mat4::translate(shake->offset() * -1.0f) * view;
        projection = camera->projection(aspect);
        eye = cameraObject->transform().position();
    } else {
        view = viewAlong(eye, {0, 0, 1});
        projection = Mat4::perspective(60 * kPi / 180, aspect, 0.1f, 2000);
    }
    f.viewProjection = projection * view;
    f.eye = eye;

    // The sky, then the world over it.
    // The sky: the horizon's colour, a gradient above it; no need to blend.
    glClearColor(kHorizon.r, kHorizon.g, kHorizon.b, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    batch_.begin(f.width, f.height);
    glDisable(GL_BLEND);
    batch_.gradient(0, 0, static_cast<float>(f.width), static_cast<float>(f.height) * 0.45f, kSkyTop,
                    kHorizon);
    batch_.end();
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_BLEND);

    // The track the cars meet is the track drawn: its own centre line and walls,
    // and the start line where the race counts its laps. The race sits on a
    // root of the scene and holds its track.
    const ObjectRef trackObject = engine.find("Track");
    Ref<Race> race;
    for (int i = 0; i < engine.sceneRoot().childCount() && !race; ++i)
        race = engine.sceneRoot().child(i)->getComponent<Race>();
    Ref<RaceTrack> track = race ? race->track : Ref<RaceTrack>();
    if (!track && trackObject) track = trackObject->getComponent<RaceTrack>();
    if (track) {
        const std::vector<TrackSample>& line = track->centreLine();
        const float startLine = race ? race->startLine : 0;
        std::vector<Vec3> points;
        for (const TrackSample& s : line) points.push_back(s.p);
        // The widths and the start line too (the key reads x and z).
        points.push_back({track->halfWidth, 0, track->barrierOffset()});
        points.push_back({track->vergeWidth, 0, startLine});
        const std::uint64_t key = pointsKey(points);
        if (key != worldKey_ || world_.empty()) {
            world_.clear();
            for (Chunk& c : splitIntoChunks(
                     stadium(line, track->halfWidth, track->vergeWidth, track->barrierOffset(), startLine),
                     60))
                world_.push_back({Mesh(c.vertices), c.min, c.max});
            worldKey_ = key;
        }
    }
    meshes_.use(f.viewProjection, f.eye, kHorizon, topDown ? 0.0012f : 0.0024f);
    meshes_.setModel(Mat4{}, Color{});
    // Faces turned away are not drawn: the builder turns every face towards
    // where it is seen from (desktop/meshes.h), and the world's axes are
    // left-handed, so a front face's corners run clockwise on screen.
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);
    // What the fog has swallowed is not drawn either.
    const float drawDistance = topDown ? 200.0f : 620.0f;
    for (const WorldPart& part : world_) {
        const Vec3 nearest{std::clamp(f.eye.x, part.min.x, part.max.x),
                           std::clamp(f.eye.y, part.min.y, part.max.y),
                           std::clamp(f.eye.z, part.min.z, part.max.z)};
        if ((nearest - f.eye).length() < drawDistance && inView(f.viewProjection, part.min, part.max))
            part.mesh.draw();
    }

    eachActive<CarModel>(engine.sceneRoot(), [&](const SceneObject& car, const CarModel& model) {
        const auto vc = car.getComponent<VehicleController>();
        if (!vc) return;
        // From the driver's seat the own car is the dashboard, drawn flat over the view.
        if (f.firstPerson && &car == f.playerCar) return;
        // The pose between the last two physics steps: even motion at any frame rate.
        const VehiclePose pose = vc->interpolatedPose();
        const Mat4 placement = Mat4::translate(pose.position) * Mat4::yaw(pose.yaw);
        // A soft dark patch under the car stands for its shadow.
        if (shadow_.vertexCount() == 0) {
            MeshBuilder shadow;
            shadow.flatQuad({-1.0f, 0.045f, -2.3f}, {1.0f, 0.045f, -2.3f}, {1.0f, 0.045f, 2.3f},
                            {-1.0f, 0.045f, 2.3f}, {0.13f, 0.13f, 0.14f, 0});
            shadow_ = Mesh(shadow.vertices);
        }
        meshes_.setModel(placement, model.color);
        shadow_.draw();
        drawCar(f, car, model, placement, vc->steerAngle(), vc->wheelRoll());
    });
    drawMarkersAndSparks(f, trackObject);
    glDisable(GL_CULL_FACE);
}

void Renderer::drawMarkersAndSparks(Frame& f, const ObjectRef& trackObject) {
    Engine& engine = f.engine;
    // The marker: an arrow's head pointing down at the roof, seen from any side and from above.
    if (marker_.vertexCount() == 0) {
        MeshBuilder m;
        const Color white{1, 1, 1, 1};
        const Vec3 tip{0, 0, 0};
        const Vec3 c[4] = {
            {-0.5f, 1.1f, -0.5f}, {0.5f, 1.1f, -0.5f}, {0.5f, 1.1f, 0.5f}, {-0.5f, 1.1f, 0.5f}};
        for (int i = 0; i < 4; ++i) m.triangle(tip, c[i], c[(i + 1) % 4], white, 1, true);
        m.quad(c[0], c[1], c[2], c[3], white, 1, true);
        m.bothSides(0);
        marker_ = Mesh(m.vertices);
    }
    eachActive<CarMarker>(engine.sceneRoot(), [&](const SceneObject& car, const CarMarker& marker) {
        const auto vc = car.getComponent<VehicleController>();
        const VehiclePose pose =
            vc ? vc->interpolatedPose() : VehiclePose{car.worldPosition(), car.worldYaw()};
        // A slow bob and turn: it catches the eye without hiding the car.
        const float t = static_cast<float>(engine.time().time());
        const Vec3 at = pose.position + Vec3{0, marker.height + 0.12f * std::sin(t * 3), 0};
        meshes_.setModel(Mat4::translate(at) * Mat4::yaw(pose.yaw + t * 1.5f) *
                             Mat4::scale(marker.size, marker.size, marker.size),
                         marker.color);
        marker_.draw();
        float x = 0, y = 0;
        if (!marker.label.empty() && f.toScreen(at + Vec3{0, 1.1f * marker.size + 0.35f, 0}, x, y))
            labels_.push_back({x, y - 30 * f.ui, marker.label, marker.color});
    });

    const Ref<Sparks> sparks = trackObject ? trackObject->getComponent<Sparks>() : Ref<Sparks>();
    if (!sparks || sparks->sparks().empty()) return;
    // Each spark a short bright streak along its flight, turned to face the eye.
    MeshBuilder m;
    for (const Sparks::Spark& s : sparks->sparks()) {
        const float heat = s.lifetime > 0 ? std::clamp(s.life / s.lifetime, 0.0f, 1.0f) : 0.0f;
        const Color c{1, 0.55f + 0.4f * heat, 0.15f + 0.5f * heat * heat, 1};
        const Vec3 tail = s.position - s.velocity * 0.04f;
        const Vec3 along = s.position - tail;
        Vec3 side = cross(along, f.eye - s.position);
        const float l = side.length();
        side = l > 1e-5f ? side * (0.035f / l) : Vec3{0.035f, 0, 0};
        m.quad(tail - side, tail + side, s.position + side, s.position - side, c, 0, true);
    }
    m.bothSides(0);
    sparks_ = Mesh(m.vertices);
    meshes_.setModel(Mat4{}, Color{});
    sparks_.draw();
}

namespace {

/// Where a screen point's ray from a camera at `eye` looking at `target` meets the floor.
Vec3 onFloor(Vec3 eye, Vec3 target, float fovY, float aspect, float ndcX, float ndcY) {
    const Vec3 f = normalized(target - eye);
    const Vec3 r = normalized(cross({0, 1, 0}, f));
    const Vec3 u = cross(f, r);
    const float t = std::tan(fovY / 2);
    const Vec3 dir = f + r * (ndcX * t * aspect) + u * (ndcY * t);
    if (dir.y > -1e-3f) return target;
    return eye + dir * (-eye.y / dir.y);
}

}  // namespace

void Renderer::drawShowroom(Frame& f) {
    Engine& engine = f.engine;
    const float aspect = static_cast<float>(f.width) / static_cast<float>(std::max(f.height, 1));
    f.eye = {0, 3.3f, -13.5f};
    const Vec3 target{0, 0.2f, 0};
    // The cars keep their size against the garage's widgets: on a screen whose
    // canvas is scaled down to keep its width (a square one, an upright
    // phone) the view widens by as much.
    float fovY = 40 * kPi / 180;
    if (const ObjectRef ui = engine.find("Canvas"))
        if (const auto canvas = ui->getComponent<Canvas>()) {
            const float byHeight = engine.screen().height() / canvas->referenceResolution().y;
            const float shrink = byHeight / std::max(canvas->scale(), 1e-6f);
            if (shrink > 1) fovY = 2 * std::atan(std::tan(fovY / 2) * shrink);
        }
    f.viewProjection = Mat4::perspective(fovY, aspect, 0.3f, 200) * viewAlong(f.eye, target - f.eye);
    // Each car turns on the floor under its stage of the menu's layout.
    Vec3 spots[2] = {{-3.7f, 0, 0}, {3.7f, 0, 0}};
    const char* stages[2] = {"Canvas/PlayerStage", "Canvas/OpponentStage"};
    const float toPixels = static_cast<float>(f.height) / std::max(engine.screen().height(), 1.0f);
    for (int i = 0; i < 2; ++i)
        if (const ObjectRef stage = engine.find(stages[i]))
            if (const auto r = stage->getComponent<WidgetRect>()) {
                const Rect ref = r->rect();
                const float s = (r->canvas() ? r->canvas()->scale() : 1.0f) * toPixels;
                const float px = (ref.x + ref.w / 2) * s, py = (ref.y + ref.h * 0.62f) * s;
                spots[i] = onFloor(f.eye, target, fovY, aspect, px / static_cast<float>(f.width) * 2 - 1,
                                   1 - py / static_cast<float>(f.height) * 2);
            }
    const Vec3 left = spots[0], right = spots[1];
    const std::uint64_t floorKey = pointsKey({left, right});
    if (floorKey != floorKey_ || floor_.vertexCount() == 0) {
        floor_ = Mesh(showroomFloor(left, right));
        floorKey_ = floorKey;
    }

    batch_.begin(f.width, f.height);
    glDisable(GL_BLEND);
    batch_.gradient(0, 0, static_cast<float>(f.width), static_cast<float>(f.height) * 0.25f,
                    {0.085f, 0.09f, 0.12f, 1}, {0.06f, 0.065f, 0.085f, 1});
    batch_.rect(0, static_cast<float>(f.height) * 0.25f, static_cast<float>(f.width),
                static_cast<float>(f.height) * 0.75f, {0.06f, 0.065f, 0.085f, 1});
    batch_.end();
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_BLEND);
    // The floor fades into the backdrop's colour at the far end, so no seam shows.
    meshes_.use(f.viewProjection, f.eye, {0.06f, 0.065f, 0.085f, 1}, 0.018f);
    meshes_.setModel(Mat4{}, Color{});
    floor_.draw();

    // Each bank shows its chosen car (the one active child) on its turntable.
    const float spin = static_cast<float>(engine.time().unscaledTime()) * 0.45f;
    int bank = 0;
    for (const char* path : {"Showroom/Player", "Showroom/Opponent"}) {
        const Vec3 at = bank == 0 ? left : right;
        const float turn = bank == 0 ? spin + 0.6f : -spin - 0.6f;
        ++bank;
        const ObjectRef holder = engine.find(path);
        if (!holder) continue;
        eachActive<CarModel>(*holder, [&](const SceneObject& car, const CarModel& model) {
            const Mat4 placement = Mat4::translate(at) * Mat4::yaw(turn);
            // Its name and figures are the garage's own widgets.
            drawCar(f, car, model, placement, 0.25f * std::sin(spin * 1.3f), 0);
        });
    }
}

}  // namespace rd::gfx
