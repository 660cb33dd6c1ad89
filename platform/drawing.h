#pragma once
// The components made for drawing: what a renderer reads of a scene to draw
// its 3D view and the flat parts over it. Each registers itself with the
// engine while it is enabled on an active object (Engine::drawables()), so a
// renderer reads live lists and never searches the scene: no names, no walks
// of the tree. The widgets (platform/ui.h, platform/screen.h) are drawn in the
// engine's widget order (engine/widget_order.h).
//
//   Camera        the view point (platform/components.h); the main one is drawn
//   Surroundings  on a camera's object: the backdrop behind the world and the fog
//   Light         a sun: the direction light falls from
//   CarBody       a car drawn as its body style in its paint, at its car's pose
//   TrackScenery  the stadium laid along a race track, with its start line
//   Turntable     a lit disc on the floor a car stands on (the garage)
//   TitleBackdrop the title screen's road under its widgets, and a line under its title
//   Dashboard     the cockpit's pillars, gauges and status line over a first-person view
//   EngineTrace   the recent engine speed, volume and pitch of a heard engine sound
//   AdvertView    an advert on screen, over everything
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/bodystyle.h"
#include "platform/components.h"
#include "platform/screen.h"
#include "platform/ui.h"

namespace rd {

class VehicleController;
class CarMarker;
class RaceTrack;
class Race;
class Sparks;
class EngineSound;

/// The live members of one kind, in the order they came alive.
template <class T>
class LiveList {
public:
    const std::vector<T*>& items() const { return items_; }
    bool empty() const { return items_.empty(); }
    T* first() const { return items_.empty() ? nullptr : items_.front(); }
    void add(T& t) {
        items_.push_back(&t);
        ++version_;
    }
    void remove(T& t) {
        std::erase(items_, &t);
        ++version_;
    }
    /// Changes whenever a member comes or goes: a key for what is derived from the list.
    std::uint64_t version() const { return version_; }

private:
    std::vector<T*> items_;
    std::uint64_t version_ = 0;
};

class CarBody;
class Light;
class TrackScenery;
class Turntable;
class TitleBackdrop;
class Dashboard;
class EngineTrace;
class AdvertView;

struct Drawables {
    LiveList<Camera> cameras;
    LiveList<Light> lights;
    LiveList<CarBody> bodies;
    LiveList<TrackScenery> tracks;
    LiveList<Turntable> turntables;
    LiveList<TitleBackdrop> backdrops;
    LiveList<Dashboard> dashboards;
    LiveList<EngineTrace> traces;
    LiveList<AdvertView> adverts;
    /// The first live main camera that draws the world: the one a renderer draws it from.
    Camera* mainCamera() const;
};

/// How the space round a 3D view looks from the camera whose object carries
/// it: a backdrop from `top` at the picture's top to `horizon` at `gradient`
/// of its height and `horizon` below, and fog that fades what is far into
/// `fog`. Without one a view is drawn in the race's daylight.
class Surroundings : public Component {
    RD_COMPONENT(Surroundings)
public:
    Color top{0.33f, 0.55f, 0.86f, 1};
    Color horizon{0.74f, 0.83f, 0.92f, 1};
    float gradient = 0.45f;
    Color fog{0.74f, 0.83f, 0.92f, 1};
    /// Fog per metre: a point d metres away keeps exp(-(d * density)^2) of its colour.
    float fogDensity = 0.0024f;
    /// Geometry farther than this is not drawn, metres (0: all of it).
    float drawDistance = 620;
};

/// A sun: light falls along -`direction` (the direction points at the sun;
/// any length but zero). The first live light lights the view; without one a
/// renderer lights as a sun at the default direction would.
class Light : public Behaviour {
    RD_COMPONENT(Light)
public:
    Vec3 direction{0.45f, 0.8f, 0.35f};

protected:
    void onEnabled() override;
    void onDisabled() override;
};

/// A car's body: drawn as its style's mesh, its panels in `paint`. A car that
/// drives (`vehicle` set) is drawn at its controller's interpolated pose with
/// its wheels steered and rolling; a car on show is drawn at its object's
/// placement with its front wheels turned by `steer`.
class CarBody : public Behaviour {
    RD_COMPONENT(CarBody)
public:
    BodyStyle style = BodyStyle::Hatch;
    Color paint;
    float steer = 0;
    Ref<VehicleController> vehicle;
    /// The marker drawn over it, if it carries one.
    Ref<CarMarker> marker;
    void describe(Fields& f) const override;

protected:
    /// The body's own fields for `print` (style and paint), without the enabled flag.
    void describeBody(Fields& f) const;
    void onEnabled() override;
    void onDisabled() override;
};

/// The stadium round a race track: tarmac, kerbs, walls, stands and trees laid
/// along `track`'s centre line, the start line where `race` counts its laps,
/// and the `sparks` of the track's contacts. The drawing builds its geometry
/// once per track.
class TrackScenery : public Behaviour {
    RD_COMPONENT(TrackScenery)
public:
    Ref<RaceTrack> track;
    Ref<Race> race;
    Ref<Sparks> sparks;

protected:
    void onEnabled() override;
    void onDisabled() override;
};

/// A lit disc on the floor where a car on show stands, at its object's position.
class Turntable : public Behaviour {
    RD_COMPONENT(Turntable)
protected:
    void onEnabled() override;
    void onDisabled() override;
};

// --- the flat parts --------------------------------------------------------

/// The title screen's backdrop, under every widget: a night sky over a road
/// running to the horizon, and `tagline` centred a little under `title`.
class TitleBackdrop : public Behaviour {
    RD_COMPONENT(TitleBackdrop)
public:
    /// The rectangle the tagline sits under. Optional: without one the tagline
    /// sits a third of the way down.
    Ref<WidgetRect> title;
    std::string tagline;

protected:
    void onEnabled() override;
    void onDisabled() override;
};

/// A cockpit's dashboard, drawn while the main camera sits in the driver's
/// seat: the pillars and the roof's edge, the rev counter, the speed and gear
/// of the car the camera follows, the steering wheel, and a status line under
/// the digital panel: `soundPack`'s text (the engine sound being heard) and
/// whether the game runs in slow motion.
class Dashboard : public Behaviour {
    RD_COMPONENT(Dashboard)
public:
    /// Optional: without it the status line names no sound.
    Ref<TextLabel> soundPack;

protected:
    void onEnabled() override;
    void onDisabled() override;
};

/// The last six seconds of one engine sound as a trace: its engine speed
/// against its maximum, and the volume and pitch of its loudest playing
/// source. The sound followed is the first of `sounds` that is enabled on an
/// active object: the one being heard. The trace takes the room right of
/// `left`, below `above` and left of the leftmost of `right`, down to the
/// bottom of `left`; without `left` and `above` it sits in the lower middle.
class EngineTrace : public Behaviour {
    RD_COMPONENT(EngineTrace)
public:
    std::vector<Ref<EngineSound>> sounds;
    Ref<WidgetRect> left, above;
    std::vector<Ref<WidgetRect>> right;

protected:
    void onEnabled() override;
    void onDisabled() override;
};

/// An advert on screen, drawn over the whole picture (nothing of the game
/// shows through): its placement's name, how long it has left and a skip
/// button's face with its caption. Whoever shows adverts keeps it up to date.
class AdvertView : public Behaviour {
    RD_COMPONENT(AdvertView)
public:
    /// The placement on screen; empty while none is.
    std::string placement;
    /// Unscaled seconds when it came on screen, and how long it lasts unskipped (0: not known).
    double shownAt = 0;
    double seconds = 0;
    /// Where the skip button is and what it says (its caption child).
    Ref<Button> skipButton;

protected:
    void onEnabled() override;
    void onDisabled() override;
};

}  // namespace rd
