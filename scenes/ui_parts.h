#pragma once
// Small pieces that several of the game's scenes are built from.
#include <string>
#include <vector>

#include "platform/keyboard.h"
#include "platform/objects.h"
#include "platform/screen.h"
#include "platform/ui.h"

namespace rd {

class Engine;
class SoundtrackManager;

/// The spacing unit of every layout, reference pixels: gaps and margins are
/// multiples of it.
inline constexpr float kUnit = 8;
/// The narrowest a game canvas gets, reference pixels: a 4:3 screen's width.
inline constexpr float kMinimumWidth = 1440;

/// The top bar every scene keeps its small buttons in: its margin from the
/// screen's edges and its height.
inline constexpr float kEdge = 3 * kUnit;
inline constexpr float kBarH = 96;

/// The race's Sound drawer, pinned under the top bar at the right. The player
/// car's own sound panel is a canvas of its own laid over the drawer's upper
/// rows, so both place their parts from these.
namespace drawer {
inline constexpr float kTop = kEdge + kBarH + 2 * kUnit;
inline constexpr float kWidth = 672, kHeight = 440;
inline constexpr float kRowH = 56;
/// The pack buttons: two rows of four from the top left.
inline constexpr float kPackW = 150, kPacksTop = 2 * kUnit, kPackStep = kPackW + kUnit;
/// The rows below the packs: their tops, the controls' left and width; the
/// captions fill the room left of the controls, "Aggressiveness" the longest.
inline constexpr float kAggressivenessTop = 152, kOffloadTop = 224, kMusicTop = 296, kVolumeTop = 368;
inline constexpr float kControlX = 280, kControlW = 368, kCaptionW = 240;
/// The whole drawer, or a part of it at `topLeft` of `size`, in the canvas.
inline RectLayout area(Vec2 topLeft = {}, Vec2 size = {kWidth, kHeight}) {
    return RectLayout::at({1, 0}, {0, 0}, {-kEdge - kWidth + topLeft.x, kTop + topLeft.y}, size);
}
}  // namespace drawer

/// The game's canvas on `object`: a 1920 x 1080 landscape reference, matched by
/// height, so a wider phone shows more at the sides and the thumb zones at the
/// bottom corners keep their size; never narrower than kMinimumWidth nor
/// shorter than 1080.
Ref<Canvas> addCanvas(SceneObject& object, int sortOrder = 0);
/// Gives `object` its screen rectangle.
Ref<WidgetRect> place(SceneObject& object, const RectLayout& layout);
/// Corners and edges of the parent, for RectLayout::at as anchor and pivot alike.
namespace edge {
inline constexpr Vec2 topLeft{0, 0}, top{0.5f, 0}, topRight{1, 0};
inline constexpr Vec2 left{0, 0.5f}, centre{0.5f, 0.5f}, right{1, 0.5f};
inline constexpr Vec2 bottomLeft{0, 1}, bottom{0.5f, 1}, bottomRight{1, 1};
}  // namespace edge
/// A box of `size` whose corner or edge `at` sits `offset` from the same
/// corner or edge of its parent.
inline RectLayout pinned(Vec2 at, Vec2 offset, Vec2 size) { return RectLayout::at(at, at, offset, size); }
/// A box of `size` with its top-left corner at `topLeft` in its parent.
inline RectLayout box(Vec2 topLeft, Vec2 size) {
    return RectLayout::at(edge::topLeft, edge::topLeft, topLeft, size);
}
/// A caption "Label" to the left of a control, filling the control's height.
Ref<TextLabel> addCaption(SceneObject& control, std::string text, float width = 240);
/// A child `name` of `parent` at `layout` showing `text` in `style`.
Ref<TextLabel> addText(SceneObject& parent, std::string name, std::string text, TextStyle style,
                       const RectLayout& layout, float align = 0.5f);

/// A child "CarNN" (two digits) of `parent` carrying the CarModel of index k.
ObjectRef addCarObject(SceneObject& parent, int k);
/// What a button says on its face: a child "Label" without a rectangle of its
/// own, so it sits centred on the button. The big calls to action take the
/// heading size, every other button the button size.
Ref<TextLabel> addButtonCaption(SceneObject& button, std::string text, TextStyle style = TextStyle::Button);
/// A child named `name` with a Button saying `caption` (none when empty).
Ref<Button> addButton(SceneObject& parent, std::string name, std::string caption,
                      TextStyle style = TextStyle::Button);
/// A button saying `caption` whose click loads `scene` through a LevelManager.
ObjectRef addLevelButton(SceneObject& parent, std::string name, std::string caption, std::string scene,
                         TextStyle style = TextStyle::Button);
/// "MuteButton": a button with the Image that shows the mute state, and a note on it.
Ref<Button> addMuteButton(SceneObject& parent);
/// What `key` does in this scene (racecontrols/KeyShortcut.h): clicks the
/// first live of `buttons`, else loads `scene`, else quits when `quits`. The
/// shortcuts live on the scene's root object "Keys".
void addKeyShortcut(Engine& engine, Key key, std::vector<Ref<Button>> buttons, std::string scene = "",
                    bool quits = false);
/// The root "AdLayer": the advert on screen and its skip button as widgets of
/// a canvas above the scene's (ads/layer.h). Every scene has one, as an
/// advert shows over whichever scene an ad break leads to.
void addAdLayer(Engine& engine);
/// A SoundtrackManager on `holder` with the game's playlist, playing through an
/// audio source of the music group.
Ref<SoundtrackManager> addSoundtrack(Engine& engine, SceneObject& holder);

}  // namespace rd
