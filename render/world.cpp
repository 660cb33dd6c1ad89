// The 3D view: the world seen from the scene's main camera, drawn from the
// engine's live lists of the components made for drawing (platform/drawing.h):
// the camera and its surroundings, the sun, the track's scenery, the
// turntables and the cars' bodies. Nothing is looked up by name or by walking
// the scene.
#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/drawing.h"
#include "platform/race.h"
#include "platform/track.h"
#include "platform/vehicle.h"
#include "render/frame.h"

namespace rd::gfx {

namespace {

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

/// How far from the eye a part of the stadium is drawn in far detail, and in
/// distant detail, metres (to its nearest point). At 1080 lines the 60-degree
/// view has 935 pixels a metre at 1 m. Beyond 100 m what far detail changes is
/// a pixel or two there: a tree's five-sided cone for its two seven-sided
/// tiers differs at its outline by a tenth of its 3 m radius, a lamp post's arm
/// is 0.16 m thick, four spectators 0.6 m wide are one front shaded from end
/// to end. Beyond 200 m a grass tile seen from a driving camera 2.5 m up is
/// under 1.5 pixels tall (a few levels from its neighbour's shade once the fog
/// has taken a fifth of both), and eight spectators are 4 m: 19 pixels.
float kFarDetail = 100, kDistantDetail = 200;

/// Where `p` lies in the frame of a placement that only turns and moves.
Vec3 intoPlacement(const Mat4& m, Vec3 p) {
    const Vec3 d{p.x - m.at(0, 3), p.y - m.at(1, 3), p.z - m.at(2, 3)};
    return {m.at(0, 0) * d.x + m.at(1, 0) * d.y + m.at(2, 0) * d.z,
            m.at(0, 1) * d.x + m.at(1, 1) * d.y + m.at(2, 1) * d.z,
            m.at(0, 2) * d.x + m.at(1, 2) * d.y + m.at(2, 2) * d.z};
}

/// How many corners turned away a draw spans rather than be split in two: a
/// call costs the driver about what a few dozen triangles do.
constexpr int kWorthACall = 3 * 8;

/// Draws the corners of the groups not turned away from `eye`, each run of
/// consecutive ones in one call, continuing the run from `first` and `corners`.
void drawTowards(const Mesh& mesh, const FacingGroup* begin, const FacingGroup* end, Vec3 eye, int& first,
                 int& corners) {
    for (const FacingGroup* g = begin; g != end; ++g) {
        if (turnedAway(*g, eye)) continue;
        const int gap = g->first - (first + corners);
        if (corners > 0 && gap >= 0 && gap <= kWorthACall) {
            corners = g->first + g->corners - first;
            continue;
        }
        mesh.drawRange(first, corners);
        first = g->first;
        corners = g->corners;
    }
}

/// The sun's direction as the shader takes it: of unit length.
Vec3 sunDirection(const Drawables& d) {
    static const Light kDefault;
    const Vec3 v = d.lights.empty() ? kDefault.direction : d.lights.first()->direction;
    const float inverse = 1.0f / std::sqrt(dot(v, v));
    return v * inverse;
}

}  // namespace

const Mesh& Renderer::bodyMesh(BodyStyle style, WheelLayout& wheels) {
    Body& b = bodies_[static_cast<std::size_t>(style)];
    if (!b.built) {
        std::vector<Vertex3> body = carBody(style, b.layout), rim = wheel(b.layout);
        b.bodyGroups = groupByFacing(body);
        b.wheelGroups = groupByFacing(rim);
        b.body = Mesh(body);
        b.wheel = Mesh(rim);
        b.built = true;
    }
    wheels = b.layout;
    return b.body;
}

void Renderer::drawFacing(const Mesh& mesh, const std::vector<FacingGroup>& groups, Vec3 eye) {
    int first = 0, corners = 0;
    drawTowards(mesh, groups.data(), groups.data() + groups.size(), eye, first, corners);
    mesh.drawRange(first, corners);
}

void Renderer::drawCar(const Frame& f, const CarBody& car, const Mat4& placement, float steer, float roll) {
    WheelLayout w;
    const Mesh& body = bodyMesh(car.style, w);
    const Body& meshes = bodies_[static_cast<std::size_t>(car.style)];
    meshes_.setModel(placement, car.paint);
    drawFacing(body, meshes.bodyGroups, intoPlacement(placement, f.viewpoint));
    const Mesh& wheelMesh = meshes.wheel;
    for (int i = 0; i < 4; ++i) {
        const bool front = i < 2;
        const float side = (i % 2 == 0) ? -1.0f : 1.0f;
        const Vec3 at{side * w.halfTrack, w.radius, front ? w.frontZ : w.rearZ};
        Mat4 m = placement * Mat4::translate(at);
        if (front) m = m * Mat4::yaw(steer);
        m = m * Mat4::pitch(roll);
        meshes_.setModel(m, car.paint);
        drawFacing(wheelMesh, meshes.wheelGroups, intoPlacement(m, f.viewpoint));
    }
}

void Renderer::refreshView(Engine& engine, Camera& camera) {
    if (view_.camera.get() == &camera && view_.components == engine.componentsVersion()) return;
    // What sits beside the camera on its object, found once per change of the
    // scene's components rather than every frame.
    const SceneObject& o = camera.object();
    view_.camera = Ref<Camera>(&camera);
    view_.driving = o.getComponent<VehicleCamera>();
    view_.shake = o.getComponent<CameraShake>();
    view_.surroundings = o.getComponent<Surroundings>();
    view_.components = engine.componentsVersion();
}

void Renderer::drawWorld(Frame& f) {
    Engine& engine = f.engine;
    const Drawables& d = engine.drawables();
    Camera* camera = d.mainCamera();
    if (!camera) return;
    refreshView(engine, *camera);

    // The driving camera, and the car it follows.
    static const Surroundings kDaylight;
    const Surroundings& around = view_.surroundings ? *view_.surroundings : kDaylight;
    float fogDensity = around.fogDensity, drawDistance = around.drawDistance;
    if (const VehicleCamera* driving = view_.driving.get()) {
        f.camera = driving;
        if (driving->target && driving->target->activeInHierarchy()) f.playerCar = driving->target.get();
        const int preset = driving->activePreset;
        if (preset >= 0 && preset < driving->presets.size()) {
            const CameraPreset& p = driving->presets[preset];
            if (p.fogDensity > 0) fogDensity = p.fogDensity;
            if (p.drawDistance > 0) drawDistance = p.drawDistance;
            f.firstPerson = p.firstPerson;
        }
    }
    for (const CarBody* body : d.bodies.items())
        if (&body->object() == f.playerCar) f.player = body->vehicle.get();

    const float aspect = static_cast<float>(f.width) / static_cast<float>(std::max(f.height, 1));
    Mat4 view = camera->view();
    // A contact shakes the picture, not the camera (nor the listener on it).
    if (const CameraShake* shake = view_.shake.get()) view = Mat4::translate(shake->offset() * -1.0f) * view;
    f.viewProjection = camera->projection(aspect) * view;
    f.eye = camera->transform().position();
    f.viewpoint = intoPlacement(view, {0, 0, 0});

    // The backdrop: the horizon's colour, a gradient above it; no need to blend.
    glClearColor(around.horizon.r, around.horizon.g, around.horizon.b, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    batch_.begin(f.width, f.height);
    glDisable(GL_BLEND);
    batch_.gradient(0, 0, static_cast<float>(f.width), static_cast<float>(f.height) * around.gradient,
                    around.top, around.horizon);
    batch_.end();
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_BLEND);

    meshes_.use(f.viewProjection, f.eye, sunDirection(d), around.fog, fogDensity);
    meshes_.setModel(Mat4{}, Color{});
    // Faces turned away are not drawn: the builder turns every face towards
    // where it is seen from (render/meshes.h), and the world's axes are
    // left-handed, so a front face's corners run clockwise on screen.
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);

    if (const TrackScenery* scenery = d.tracks.first()) drawScenery(f, *scenery, drawDistance);
    drawFloor(d);
    drawCars(f, d);
    if (const TrackScenery* scenery = d.tracks.first()) drawSparks(f, *scenery);
    glDisable(GL_CULL_FACE);
}

void Renderer::drawScenery(Frame& f, const TrackScenery& scenery, float drawDistance) {
    // The track the cars meet is the track drawn: its own centre line and walls,
    // and the start line where the race counts its laps. Built once per track.
    RaceTrack* track = scenery.track.get();
    if (!track) return;
    const SceneryKey key{track, track->halfWidth, track->vergeWidth, track->barrierOffset(),
                         scenery.race ? scenery.race->startLine : 0.0f};
    if (!(key == worldKey_) || !worldTrack_) {
        auto build = [&](Detail detail) {
            return splitIntoChunks(stadium(track->centreLine(), key.halfWidth, key.vergeWidth,
                                           key.barrierOffset, key.startLine, detail),
                                   kStadiumCell);
        };
        std::vector<Vertex3> all;
        worldGroups_.clear();
        // A part's faces in groups by the way they face, after those before it.
        auto add = [&](std::vector<Vertex3> vertices, int(&range)[2]) {
            const int offset = static_cast<int>(all.size());
            range[0] = static_cast<int>(worldGroups_.size());
            for (FacingGroup g : groupByFacing(vertices)) {
                g.first += offset;
                worldGroups_.push_back(g);
            }
            range[1] = static_cast<int>(worldGroups_.size());
            all.insert(all.end(), vertices.begin(), vertices.end());
        };
        const std::vector<Chunk> full = build(Detail::Full);
        worldParts_.clear();
        for (const Chunk& c : full) {
            WorldPart part{{}, c.min, c.max};
            add(c.vertices, part.groups[0]);
            for (int level : {1, 2}) std::copy(part.groups[0], part.groups[0] + 2, part.groups[level]);
            worldParts_.push_back(part);
        }
        // Each detail's cells run in the same order; a cell one lacks is drawn
        // from the full one (and the bounds hold every detail's).
        for (const Detail detail : {Detail::Far, Detail::Distant}) {
            const int level = static_cast<int>(detail);
            std::size_t next = 0;
            for (const Chunk& c : build(detail)) {
                while (next < full.size() &&
                       std::pair{full[next].cellX, full[next].cellZ} < std::pair{c.cellX, c.cellZ})
                    ++next;
                if (next == full.size() || full[next].cellX != c.cellX || full[next].cellZ != c.cellZ)
                    continue;
                WorldPart& part = worldParts_[next];
                add(c.vertices, part.groups[level]);
                part.min = {std::min(part.min.x, c.min.x), std::min(part.min.y, c.min.y),
                            std::min(part.min.z, c.min.z)};
                part.max = {std::max(part.max.x, c.max.x), std::max(part.max.y, c.max.y),
                            std::max(part.max.z, c.max.z)};
            }
        }
        world_ = Mesh(all);
        worldKey_ = key;
        worldTrack_ = scenery.track;
    }
    // What is out of view is not drawn, nor what the fog has swallowed; a
    // part whose nearest point is far from the eye is drawn in far detail; the
    // parts in view are drawn in their order, without their faces turned away
    // from the eye, each run of what is left in one call.
    int runFirst = 0, runCorners = 0;
    for (const WorldPart& part : worldParts_) {
        const Vec3 nearest{std::clamp(f.eye.x, part.min.x, part.max.x),
                           std::clamp(f.eye.y, part.min.y, part.max.y),
                           std::clamp(f.eye.z, part.min.z, part.max.z)};
        const float distance = (nearest - f.eye).length();
        const bool shown =
            (drawDistance <= 0 || distance < drawDistance) && inView(f.viewProjection, part.min, part.max);
        if (!shown) continue;
        const int level = distance > kDistantDetail ? 2 : distance > kFarDetail ? 1 : 0;
        const FacingGroup* groups = worldGroups_.data();
        drawTowards(world_, groups + part.groups[level][0], groups + part.groups[level][1], f.viewpoint,
                    runFirst, runCorners);
    }
    world_.drawRange(runFirst, runCorners);
}

void Renderer::drawFloor(const Drawables& d) {
    // The garage's floor, lit round its two turntables.
    const auto& tables = d.turntables.items();
    if (tables.size() < 2) return;
    const Vec3 left = tables[0]->transform().position(), right = tables[1]->transform().position();
    if (floor_.vertexCount() == 0 || !(left == floorAt_[0]) || !(right == floorAt_[1])) {
        floor_ = Mesh(showroomFloor(left, right));
        floorAt_[0] = left;
        floorAt_[1] = right;
    }
    meshes_.setModel(Mat4{}, Color{});
    floor_.draw();
}

void Renderer::drawCars(Frame& f, const Drawables& d) {
    const float t = static_cast<float>(f.engine.time().time());
    for (const CarBody* body : d.bodies.items()) {
        const VehicleController* vc = body->vehicle.get();
        if (!vc) {
            // A car on show: where its object stands, its wheels still.
            drawCar(f, *body, body->transform().localToWorld(), body->steer, 0);
            continue;
        }
        // The pose between the last two physics steps: even motion at any frame rate.
        const VehiclePose pose = vc->interpolatedPose();
        const Mat4 placement = Mat4::translate(pose.position) * Mat4::yaw(pose.yaw);
        // From the driver's seat the own car is the dashboard, drawn flat over the view.
        if (!(f.firstPerson && &body->object() == f.playerCar)) {
            // A soft dark patch under the car stands for its shadow.
            if (shadow_.vertexCount() == 0) {
                MeshBuilder shadow;
                shadow.flatQuad({-1.0f, 0.045f, -2.3f}, {1.0f, 0.045f, -2.3f}, {1.0f, 0.045f, 2.3f},
                                {-1.0f, 0.045f, 2.3f}, {0.13f, 0.13f, 0.14f, 0});
                shadow_ = Mesh(shadow.vertices);
            }
            meshes_.setModel(placement, body->paint);
            shadow_.draw();
            drawCar(f, *body, placement, vc->steerAngle(), vc->wheelRoll());
        }
        if (const CarMarker* marker = body->marker.get()) drawMarker(f, *marker, pose, t);
    }
}

void Renderer::drawMarker(Frame& f, const CarMarker& marker, const VehiclePose& pose, float t) {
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
    // A slow bob and turn: it catches the eye without hiding the car.
    const Vec3 at = pose.position + Vec3{0, marker.height + 0.12f * std::sin(t * 3), 0};
    meshes_.setModel(Mat4::translate(at) * Mat4::yaw(pose.yaw + t * 1.5f) *
                         Mat4::scale(marker.size, marker.size, marker.size),
                     marker.color);
    marker_.draw();
    float x = 0, y = 0;
    if (!marker.label.empty() && f.toScreen(at + Vec3{0, 1.1f * marker.size + 0.35f, 0}, x, y))
        labels_.push_back({x, y - 30 * f.ui, marker.label, marker.color});
}

void Renderer::drawSparks(Frame& f, const TrackScenery& scenery) {
    const Sparks* sparks = scenery.sparks.get();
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

}  // namespace rd::gfx
