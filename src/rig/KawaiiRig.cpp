/*
 * Assembles a rig's layer tree from a preset and takes the host's settings between steps. The
 * constructor makes the groups once and build fills them; apply empties the root, builds again and
 * then restores what a fresh build does not know, such as the current mood. Most setters only
 * store a goal, which advance eases towards in later steps. Look targets and glances are timed on
 * m_time, the rig's own clock, which moves only when advance runs.
 */
#include "rig/KawaiiRig.h"

#include "kit/Animation.h"
#include "kit/Layer.h"
#include "kit/ShapeLayer.h"
#include "kit/Transaction.h"
#include "model/RigPalettes.h"
#include "rig/RigDrawing.h"
#include "rig/RigPaths.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vidar {

namespace {

using kit::Color;
using kit::Transform3D;

// A palette entry; an index outside the table takes the nearest entry, so a look built by hand
// with a wild index still draws.
template <size_t N> Color entry(const std::array<uint32_t, N>& table, int64_t index)
{
    // The clamp works on the signed index, before the cast: -3 gives entry 0, whereas cast first
    // it would become a huge number and pick the last entry. N must be at least 1.
    return Color::fromHex(table[static_cast<size_t>(std::clamp<int64_t>(index, 0, N - 1))]);
}

} // namespace

std::shared_ptr<KawaiiRig> KawaiiRig::create(const Preset& preset, Style style, RigRandom random)
{
    return std::shared_ptr<KawaiiRig>(new KawaiiRig(preset, style, std::move(random)));
}

// An empty random function falls back to the system one. The scene is built from m_random, so
// m_random must be declared ahead of it. The pupil, lid and brow layers made here are placeholders
// that buildEyes and buildBrows replace.
KawaiiRig::KawaiiRig(const Preset& preset, Style style, RigRandom random)
    : m_style(style)
    , m_random(random ? std::move(random) : systemRigRandom())
    , m_rootLayer(kit::Layer::create())
    , m_preset(preset)
    , m_bodyGroup(kit::Layer::create())
    , m_headGroup(kit::Layer::create())
    , m_armGroup(kit::Layer::create())
    , m_headphonesGroup(kit::Layer::create())
    , m_scene(m_random)
    , m_chestGroup(kit::Layer::create())
    , m_pupilL(kit::ShapeLayer::create())
    , m_pupilR(kit::ShapeLayer::create())
    , m_lidL(kit::ShapeLayer::create())
    , m_lidR(kit::ShapeLayer::create())
    , m_browL(kit::ShapeLayer::create())
    , m_browR(kit::ShapeLayer::create())
    , m_mouthLayer(kit::ShapeLayer::create())
    , m_handGroup(kit::Layer::create())
{
    // Heads created together start at different points of their breathing, and the first blink
    // comes 0.8 to 4 seconds after creation.
    m_time = m_random(0, 4);
    m_breathPhase = m_random(0, 2 * std::numbers::pi);
    m_blinkTimer = m_random(0.8, 4.0);

    m_rootLayer->setName("root");
    m_bodyGroup->setName("body");
    m_headGroup->setName("head");
    m_armGroup->setName("arm");
    m_headphonesGroup->setName("headphones");
    m_chestGroup->setName("chest");
    m_handGroup->setName("hand");

    // The host sets the frame; until then the root covers the rig's own space.
    m_rootLayer->setBounds({ 0, 0, 80, 100 });
    // This clipping is what hides the arm while it is parked 58 points down.
    m_rootLayer->setMasksToBounds(true);
    m_rootLayer->setCornerRadius(18);
    m_rootLayer->setCornerCurve(kit::CornerCurve::continuous);

    build(m_preset);
}

KawaiiRig::~KawaiiRig() = default;

KawaiiRig::Colors KawaiiRig::palette(const Preset& preset) const
{
    if (m_style == Style::kawaii) {
        return { entry(KawaiiPalette::skin, preset.skinIndex), entry(KawaiiPalette::hair, preset.hairIndex),
            entry(KawaiiPalette::hoodie, preset.hoodieIndex) };
    }
    return { entry(StickerPalette::skin, preset.skinIndex), entry(StickerPalette::hair, preset.hairIndex),
        entry(StickerPalette::hoodie, preset.hoodieIndex) };
}

kit::ShapeLayer& KawaiiRig::styled(kit::ShapeLayer& layer, double width) const
{
    // A style without outlines gets its layer back unchanged, so callers need no check of their
    // own.
    if (isOutlined())
        rigStroke(layer, width, Rounding::joinsAndCaps);
    return layer;
}

// Siblings draw in the order they are added, so the order of these calls is the stacking order.
// The root must be empty on entry; the body and head groups are reused and empty themselves.
void KawaiiRig::build(const Preset& preset)
{
    auto [skin, hair, hoodie] = palette(preset);

    m_rootLayer->addSublayer(m_scene.back());

    m_bodyGroup->removeAllSublayers();
    m_bodyGroup->setBounds({ 0, 0, 80, 100 });
    // The anchor falls on (40, 0) of the 80 by 100 bounds, the same point as the position, so body
    // coordinates equal the root's and breathing scales the body from its bottom edge.
    m_bodyGroup->setAnchorPoint({ 0.5, 0 });
    m_bodyGroup->setPosition({ 40, 0 });
    m_rootLayer->addSublayer(m_bodyGroup);

    // The torso's lower part lies below the root's bottom edge and is clipped away.
    auto torso = rigShape(kit::Path::roundedRect({ 8, -18, 64, 46 }, 21), hoodie);
    torso->setName("torso");
    m_bodyGroup->addSublayer(torso);
    styled(*torso, 2.2);
    auto collar = rigShape(kit::Path::roundedRect({ 26, 18, 28, 9 }, 4.5), hoodie.shaded(0.8));
    collar->setName("collar");
    styled(*collar, 1.6);
    m_bodyGroup->addSublayer(collar);

    Color drawstring = Color::fromHex(m_style == Style::kawaii ? 0x9FE0C4 : 0xE7E2D6);
    for (double x : { 35.0, 45.0 }) {
        kit::Path line;
        line.moveTo({ x, 19 });
        line.addLineTo({ x, 11 });
        auto string = rigShape(line, std::nullopt);
        string->setName("drawstring");
        string->setStrokeColor(drawstring);
        string->setLineWidth(1.6);
        string->setLineCap(kit::LineCap::round);
        m_bodyGroup->addSublayer(string);
        // The tip is centred on x and spans y 7.6 to 11, so its top meets the lower end of the
        // string.
        auto tip = rigShape(kit::Path::ellipse({ x - 1.7, 7.6, 3.4, 3.4 }), drawstring);
        tip->setName("drawstringTip");
        m_bodyGroup->addSublayer(tip);
    }

    buildChestIcon(preset.chestIcon);
    buildArm(skin, hoodie);

    // The head turns and scales about the neck point (40, 30).
    m_headGroup->removeAllSublayers();
    m_headGroup->setBounds({ 0, 0, 80, 100 });
    m_headGroup->setAnchorPoint({ 0.5, 0.3 });
    m_headGroup->setPosition({ 40, 30 });
    m_rootLayer->addSublayer(m_headGroup);

    // The two centres mirror each other about x = 40. Ears go in before the face, which paints
    // over them where they overlap.
    for (double x : { 13.0 + earInset(), 67.0 - earInset() }) {
        auto ear = rigShape(kit::Path::ellipse({ x - 4.5, 53.5, 9, 9 }), skin);
        ear->setName("ear");
        styled(*ear, 1.6);
        m_headGroup->addSublayer(ear);
    }

    buildEarrings(preset.earring);

    auto face = rigShape(
        m_style == Style::sticker ? RigPaths::stickerFacePath() : RigPaths::roundFacePath(preset.jaw), skin);
    face->setName("face");
    styled(*face, 2.2);
    m_headGroup->addSublayer(face);

    buildHair(preset.hairStyle, hair);
    buildBlush(preset.blush, skin);
    buildFacialHair(preset.facialHair, hair.shaded(0.7), preset.jaw);
    buildEyes(skin, preset.eyeSymbol, preset.eyeScale);
    buildBrows(hair, preset.browWeight);
    buildMouth();
    buildNose(skin, preset.noseSize);
    if (preset.glassesIndex)
        buildGlasses(*preset.glassesIndex == 0);
    buildTattoo(preset.tattoo);
    buildHeadphones();

    m_rootLayer->addSublayer(m_scene.front());
    m_scene.setPalette(skin, isOutlined());
}

void KawaiiRig::apply(const Preset& preset, Animate animate)
{
    // The groups that outlive a build (the parked arm, the headphones' opacity) take their values at
    // once; only the pop below animates, and only when asked.
    kit::Transaction transaction;
    kit::Transaction::setDisableActions(true);
    m_preset = preset;
    m_rootLayer->removeAllSublayers();
    build(m_preset);
    // buildMouth always draws the neutral curve, so the current mood's mouth has to be put back.
    setMouth(m_mood, Animate::no);
    // applyFrame stops writing this opacity once it is within 0.004 of its target, so a settled
    // value would not be written again.
    m_headphonesGroup->setOpacity(m_headphonesAlpha);
    // Out of reach, so that the next step writes lids, pupils and brows onto the new layers.
    m_lastLidScale = -1;
    // An infinite x is enough, because applyFrame moves the pupils when either coordinate differs.
    m_lastPupilOffset = { std::numeric_limits<double>::infinity(), 0 };
    m_lastBrowShift = std::numeric_limits<double>::infinity();
    m_lastMoodSad = std::numeric_limits<double>::infinity();
    if (animate == Animate::yes) {
        // A short pop of the whole head; the model value stays as it is.
        kit::KeyframeAnimation pop(
            std::string(kit::LayerKeyPath::transformScale), { 1.0, 1.05, 1.0 }, { 0, 0.4, 1 }, 0.28);
        pop.timingFunction = kit::TimingFunction::easeOut();
        m_rootLayer->addAnimation(pop, "restyle");
    }
}

void KawaiiRig::setLookTarget(std::optional<kit::Point> target)
{
    // Clearing the target leaves m_lastLookSeen alone, so easeGaze counts its 0.8 s hold from the
    // last call that passed a point. Set at 10 and cleared at 10.5, the gaze starts back just
    // after 10.8.
    m_lookTarget = target;
    if (target)
        m_lastLookSeen = m_time;
}

bool KawaiiRig::isGlancing() const
{
    return m_time < m_glanceUntil;
}

void KawaiiRig::glance(kit::Point at, double hold)
{
    setLookTarget(at);
    // The hold only decides how long isGlancing answers true; the look target is not cleared when
    // it runs out.
    m_glanceUntil = m_time + hold;
}

void KawaiiRig::set(VitalMode mode)
{
    m_mode = mode;
}

void KawaiiRig::set(Mood mood)
{
    // Returning here keeps a repeated mood from restarting the mouth's animation.
    if (mood == m_mood)
        return;
    m_mood = mood;
    setMouth(mood, Animate::yes);
}

void KawaiiRig::setHeadphones(bool on)
{
    // Only the goal changes here; applyFrame closes dt / 0.3 of the remaining distance in each
    // step.
    m_headphonesTarget = on ? 1 : 0;
}

void KawaiiRig::setNow(std::optional<AppCategory> category)
{
    m_now = category;
}

void KawaiiRig::setScene(std::optional<SceneFamily> family, Animate animate)
{
    // The family already set returns early even with Animate::no, so no snap happens then.
    if (family == m_scene.family())
        return;
    m_scene.setFamily(family);
    if (animate == Animate::no)
        m_scene.snapToTarget();
}

void KawaiiRig::setSceneMirrored(bool mirrored)
{
    m_scene.setMirrored(mirrored);
}

void KawaiiRig::settleForPortrait(double blinkDelay)
{
    m_time = 0;
    // Phase 0 gives a breath of sin 0 = 0, so the pose does not depend on the random starting
    // phase.
    m_breathPhase = 0;
    openEyes(blinkDelay);
}

// Cancels a blink in any phase. Lids lowered by tiredness, mood or the scene's pose stay lowered,
// since applyFrame takes the largest of those values.
void KawaiiRig::openEyes(double seconds)
{
    m_blinkProgress = 0;
    m_blinkPhase = BlinkPhase::idle;
    // A longer wait already running is kept: 3 left against 1 asked stays 3. stepBlink drains the
    // timer by energy, so at energy 0.5 a value of 1 lasts 2 seconds.
    m_blinkTimer = std::max(m_blinkTimer, seconds);
    m_lastLidScale = -1;
}

} // namespace vidar
