#pragma once
// Geometry built in code: the seven body styles, a wheel, and the stadium's
// static world (ground, track, kerbs, barriers, stands, lamp posts, trees),
// laid along the track's own waypoints.
#include <string_view>
#include <vector>

#include "platform/bodystyle.h"
#include "platform/track.h"
#include "render/gpu.h"

namespace rd::gfx {

class MeshBuilder {
public:
    std::vector<Vertex3> vertices;

    void triangle(Vec3 a, Vec3 b, Vec3 c, Color color, float paint = 0, bool glow = false);
    void quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Color color, float paint = 0, bool glow = false);
    /// An axis-aligned box from its centre and half sizes.
    void box(Vec3 centre, Vec3 half, Color color, float paint = 0);
    /// A box whose top face is inset: `bottom` spans x0..x1, z0..z1 at y0; the
    /// top spans the inset rectangle at y1. Sides are painted `side`, the top `top`.
    void frustum(float x0, float x1, float z0, float z1, float y0, float y1, float insetX, float insetFront,
                 float insetBack, Color side, Color top, float sidePaint, float topPaint);
    /// A cylinder along x, centred at `centre`.
    void cylinderX(Vec3 centre, float radius, float halfWidth, Color side, Color cap, int segments = 16);
    /// A vertical cylinder (or cone when `topRadius` is 0) standing on `base`.
    void cylinderY(Vec3 base, float radius, float topRadius, float height, Color color, int segments = 10);
    /// A flat horizontal quad strip from point pairs (left, right), lifted to `y`,
    /// facing up whichever way its corners run.
    void flatQuad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Color color);

    // A triangle's front is the side its corners turn about as its lit normal
    // does (`quad`, `face`): the side the race's back-face culling keeps. The
    // two below change only which side that is, never how a face is lit.
    /// Turns the triangles from vertex `from` on to face `toward`.
    void turnToward(std::size_t from, Vec3 toward);
    /// Adds the triangles from vertex `from` on again, facing the other way: a
    /// surface seen from both sides.
    void bothSides(std::size_t from);
};

/// Where a car's wheels sit (car frame: +x right, +z forward), and their size.
struct WheelLayout {
    float halfTrack = 0.8f;
    float frontZ = 1.3f, rearZ = -1.3f;
    float radius = 0.33f;
    float width = 0.24f;
};

/// A body style's mesh: body panels carry the paint; glass, lights and trim
/// keep their own colours.
std::vector<Vertex3> carBody(BodyStyle bodyStyle, WheelLayout& wheels);
/// A wheel: tyre, rim and a pale spoke, so that it is seen to turn.
std::vector<Vertex3> wheel(const WheelLayout& wheels);

/// The side of the square cells the stadium is cut into, metres: what is out
/// of view is left out, and each is drawn in the detail its distance asks.
inline constexpr float kStadiumCell = 60;

/// How finely the stadium is built. `Far` is the same stadium with fewer
/// triangles, for parts far enough from the eye that what it leaves out spans
/// a pixel or two: a tree is one five-sided cone on a three-sided spike, a
/// tier of the crowd a few fronts shaded as its spectators, a lamp post boxes
/// without the faces seen only from close by, the barrier tops (seen edge on)
/// left out, and the tarmac, walls and verges one segment for two of the
/// centre line's. `Distant` is `Far` with the grass of each cell one face in
/// the mean of its mown stripes, for where they are under a pixel tall.
enum class Detail { Full, Far, Distant };

/// The static world along a closed track's smoothed centre line: tarmac
/// `halfWidth` either side, kerbs or verges `vergeWidth` wide beyond it, the
/// barrier walls' faces `barrierOffset` from the centre line, and the start and
/// finish line across the tarmac `startLine` metres along the centre line.
std::vector<Vertex3> stadium(const std::vector<TrackSample>& line, float halfWidth, float vergeWidth,
                             float barrierOffset, float startLine = 0, Detail detail = Detail::Full);

/// The garage: a lit floor with two turntables at `left` and `right`.
std::vector<Vertex3> showroomFloor(Vec3 left, Vec3 right);

/// Part of a large mesh, with its bounds, so that what is out of view is not drawn.
struct Chunk {
    std::vector<Vertex3> vertices;
    Vec3 min, max;
    /// Which cell: the same place in two builds of one world has the same cell.
    int cellX = 0, cellZ = 0;
};
/// The triangles of `vertices` in square cells of `size` metres (by their centres).
std::vector<Chunk> splitIntoChunks(const std::vector<Vertex3>& vertices, float size);

/// Triangles that face about the same way, kept together, with bounds that
/// tell from where every one of them is turned away (and so culled): each
/// one's front within `spread` of `axis`, every corner within the sphere, and
/// `nearest` the least of dot(axis, corner).
struct FacingGroup {
    /// The group's corners in the list `groupByFacing` reordered.
    int first = 0, corners = 0;
    Vec3 axis{};
    /// The sine and cosine of the largest angle between `axis` and a front,
    /// and the largest distance between them as unit vectors.
    float sinSpread = 0, cosSpread = 1, spread = 0;
    Vec3 centre{};
    float radius = 0;
    float nearest = 0;
};

/// Reorders the triangles of `vertices` so that those facing alike are
/// together, in the order the groups returned say. A triangle's front is the
/// side its corners turn about as a quad's lit normal does (`MeshBuilder`).
/// Faces up or down are grouped by height as well (a stand's tiers), the
/// others by their front's bearing and slope. Triangles without area, which
/// draw nothing, are left out. Within a group the triangles keep their order.
std::vector<FacingGroup> groupByFacing(std::vector<Vertex3>& vertices);

/// Whether every triangle of `group` is turned away from `eye` (seen from
/// behind or edge on), so that none of it would be drawn.
bool turnedAway(const FacingGroup& group, Vec3 eye);

}  // namespace rd::gfx
