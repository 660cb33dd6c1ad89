/*
 * Builds the widgets that scenes share: each helper creates or extends a scene object, attaches
 * its components and, in most cases, returns a reference for the caller to go on with. Larger
 * helpers stand on smaller ones, so a level button is a plain button plus a LevelManager, and the
 * advert layer is a canvas with two buttons. The button helpers set no rectangle; whoever asks for
 * a button calls place on it, as the advert layer does.
 */
#include "scenes/ui_parts.h"

#include <cstdio>

#include "ads/layer.h"
#include "engine/engine.h"
#include "racecontrols/KeyShortcut.h"
#include "racecontrols/LevelManager.h"
#include "racecontrols/SoundtrackManager.h"
#include "scenes/carmodel.h"
#include "scenes/scenes.h"
#include "sounddesign/library.h"

namespace rd {

Ref<Canvas> addCanvas(SceneObject& object, int sortOrder) {
    auto canvas = object.addComponent<Canvas>();
    canvas->setReferenceResolution({1920, 1080});
    canvas->setScaleRule(ScaleRule::MatchHeight);
    canvas->setSortOrder(sortOrder);
    // Narrower than 4:3 (a square window, a phone held upright) the whole
    // layout scales down rather than lose its sides.
    canvas->setMinimumSize({kMinimumWidth, 1080});
    return canvas;
}

// Takes over a rectangle the object already has, so placing it again replaces the layout instead
// of adding a second WidgetRect.
Ref<WidgetRect> place(SceneObject& object, const RectLayout& layout) {
    auto rect = object.getComponent<WidgetRect>();
    if (!rect) rect = object.addComponent<WidgetRect>();
    rect->setLayout(layout);
    return rect;
}

Ref<TextLabel> addCaption(SceneObject& control, std::string text, float width) {
    auto caption = control.createChild("Label");
    // Along the control's left edge, as tall as the control, a small gap away.
    place(*caption, RectLayout{{0, 0}, {0, 1}, {1, 0.5f}, {-2 * kUnit, 0}, {width, 0}});
    auto label = caption->addComponent<TextLabel>();
    label->text = std::move(text);
    // Aligned right, so a short text still ends next to the control: at a width of 240 the box
    // runs from 256 to 16 reference pixels left of it.
    label->align = 1;
    return label;
}

Ref<TextLabel> addText(SceneObject& parent, std::string name, std::string text, TextStyle style,
                       const RectLayout& layout, float align) {
    auto o = parent.createChild(std::move(name));
    place(*o, layout);
    auto label = o->addComponent<TextLabel>();
    label->text = std::move(text);
    label->style = style;
    label->align = align;
    return label;
}

ObjectRef addCarObject(SceneObject& parent, int k) {
    // Holds "Car", up to four characters of number and the terminator; snprintf cuts off anything
    // longer. Index 7 gives "Car07".
    char name[8];
    std::snprintf(name, sizeof name, "Car%02d", k);
    auto car = parent.createChild(name);
    car->addComponent<CarModel>()->setIndex(k);
    return car;
}

Ref<TextLabel> addButtonCaption(SceneObject& button, std::string text, TextStyle style) {
    auto label = button.createChild("Label")->addComponent<TextLabel>();
    label->text = std::move(text);
    label->style = style;
    label->align = 0.5f;
    return label;
}

Ref<Button> addButton(SceneObject& parent, std::string name, std::string caption, TextStyle style) {
    auto button = parent.createChild(std::move(name))->addComponent<Button>();
    if (!caption.empty()) addButtonCaption(button->object(), std::move(caption), style);
    return button;
}

ObjectRef addLevelButton(SceneObject& parent, std::string name, std::string caption, std::string scene,
                         TextStyle style) {
    auto button = addButton(parent, std::move(name), std::move(caption), style);
    auto level = button->object().addComponent<LevelManager>();
    level->gidilecekLevel = std::move(scene);
    // The listener keeps its own copy of the reference, since the local is gone by the time of a
    // click.
    button->onClick.addListener([level] { level->LevelGit(); });
    return ObjectRef(&button->object());
}

void addKeyShortcut(Engine& engine, Key key, std::vector<Ref<Button>> buttons, std::string scene,
                    bool quits) {
    ObjectRef keys = engine.find("Keys");
    // The first shortcut of a scene creates the root; later ones find it and add one more
    // KeyShortcut each.
    if (!keys) keys = engine.createRoot("Keys");
    auto shortcut = keys->addComponent<KeyShortcut>();
    shortcut->key = key;
    shortcut->buttons = std::move(buttons);
    shortcut->scene = std::move(scene);
    shortcut->quits = quits;
}

void addAdLayer(Engine& engine) {
    auto layer = engine.createRoot("AdLayer");
    addCanvas(*layer, AdLayer::kSortOrder);
    auto ad = layer->addComponent<AdLayer>();
    ad->view = layer->addComponent<AdvertView>();
    auto advert = addButton(*layer, "Advert", "");
    place(advert->object(), RectLayout::fill());
    ad->advert = ObjectRef(&advert->object());
    ad->skipButton = addButton(advert->object(), "SkipButton", "Skip  \u25B6");
    // Spans 285 to 45 reference pixels from the right edge and 42 to 126 from the top.
    place(ad->skipButton->object(), pinned(edge::topRight, {-45, 42}, {240, 84}));
    // The skip button is a child of the advert, so this hides both. The root stays active, and the
    // AdLayer component with it.
    advert->object().setActive(false);
}

Ref<Button> addMuteButton(SceneObject& parent) {
    auto button = addButton(parent, "MuteButton", "\u266B");
    button->object().addComponent<Image>();
    return button;
}

Ref<SoundtrackManager> addSoundtrack(Engine& engine, SceneObject& holder) {
    auto source = holder.addComponent<AudioSource>();
    source->outputGroup = MixerGroupRef(&musicGroup(engine));
    auto music = holder.addComponent<SoundtrackManager>();
    // Appended in index order, so audioClips[i] is the clip named "music/i".
    for (int i = 0; i < kMusicTrackCount; ++i)
        music->audioClips.push_back(engine.assets().clip("music/" + std::to_string(i)));
    return music;
}

}  // namespace rd
