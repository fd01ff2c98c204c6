/*
 * Draws the props around a head, such as a laptop or flames, on one layer behind it and one in
 * front, and works out the pose that goes with them. advance() moves clocks, transition and pose
 * on as plain numbers; applyFrame() then writes what changed to the layers. m_family is the wanted
 * family and m_shown the built one, and advanceTransition() closes the gap by letting shown props
 * leave before build() makes new ones. The build methods register moving layers in m_animated,
 * which clear() empties together with the layers.
 */
#include "rig/RigSceneLayer.h"

#include "kit/Layer.h"
#include "kit/Transaction.h"
#include "rig/RigDrawing.h"
#include "rig/RigRandom.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vidar {

namespace {

using kit::Color;
using kit::Path;
using kit::Point;
using kit::Rect;
using kit::Transform3D;

constexpr double pi = std::numbers::pi;

const Color kDarkSlate = Color::fromHex(0x24242C);
const Color kScreenBlue = Color::fromHex(0x8ED6E8);
const Color kSteel = Color::fromHex(0xC3C8D4);
const Color kAmber = Color::fromHex(0xF2C879);
const Color kCoral = Color::fromHex(0xEF7E7E);
const Color kCream = Color::fromHex(0xE7E2D6);
const Color kPlateGrey = Color::fromHex(0xD5CFC0);
const Color kToast = Color::fromHex(0xE8A45C);
const Color kMint = Color::fromHex(0x9FE0C4);
const Color kFlame = Color::fromHex(0xF2704B);

// Time constants of the step's easing, seconds.
constexpr double kGestureTau = 0.1;
constexpr double kDimTau = 0.35;
constexpr double kPoseTau = 0.45;
constexpr double kBobPeriod = 0.86;
constexpr double kLeaveTime = 0.3;
constexpr double kEnterTime = 0.26;

// Thresholds below which a frame leaves a layer alone.
constexpr float kAlphaThreshold = 0.004f;
constexpr double kDropThreshold = 0.02;
constexpr double kDriveThreshold = 0.0015;

double eased(double value, double target, double dt, double tau)
{
    // Moves value towards target by a share that depends on dt, so two half steps land where one
    // whole step does. With tau 0.1, a step of 0.1 from 0 towards 1 gives 1 - 1/e, about 0.63; a
    // dt of 0 changes nothing. tau must not be 0.
    return value + (1 - std::exp(-dt / tau)) * (target - value);
}

std::shared_ptr<kit::Layer> containerLayer(double width, double height)
{
    auto layer = kit::Layer::create();
    layer->setBounds({ 0, 0, width, height });
    return layer;
}

Transform3D rotation(double angle)
{
    return Transform3D::makeRotation(angle, 0, 0, 1);
}

// A rounded rectangle on its own, as a path.
Path roundedRect(double x, double y, double width, double height, double radius)
{
    return Path::roundedRect({ x, y, width, height }, radius);
}

Path ellipse(double x, double y, double width, double height)
{
    return Path::ellipse({ x, y, width, height });
}

// One flame tongue standing on (x, y), w wide and h high, leaning a little to the right.
void addTongue(Path& path, double x, double y, double w, double h)
{
    double a = w / 2;
    path.moveTo({ x - a, y });
    path.addCurveTo({ x + 0.3 * a, y + h }, { x - 1.05 * a, y + 0.5 * h }, { x - 0.15 * a, y + 0.72 * h });
    path.addCurveTo({ x + a, y + 0.34 * h }, { x + 0.6 * a, y + 0.82 * h }, { x + 1.02 * a, y + 0.62 * h });
    path.addQuadCurveTo({ x - a, y }, { x + 0.5 * a, y - 0.05 * h });
    path.closeSubpath();
}

} // namespace

RigSceneLayer::Pose RigSceneLayer::Pose::target(std::optional<SceneFamily> family)
{
    if (!family)
        return {};
    switch (*family) {
    case SceneFamily::deskWork:
        return { .headDrop = 2.2, .headTilt = -0.03 };
    case SceneFamily::gaming:
        return { .headDrop = 1.6, .headTilt = 0.025 };
    case SceneFamily::media:
        return { .headDrop = 1.0 };
    case SceneFamily::food:
        return { .headDrop = 1.8, .headTilt = 0.03 };
    case SceneFamily::sleep:
        return { .headDrop = 3.2, .headTilt = -0.1, .lidFloor = 0.92 };
    case SceneFamily::motion:
        return { .headDrop = 0.4, .lean = -1.2, .bob = 1.4 };
    case SceneFamily::ambient:
        return { .headTilt = 0.06, .lean = 3.4, .sway = 0.02, .swayPeriod = 5.6, .lidFloor = 0.22 };
    case SceneFamily::vibing:
        return { .sway = 0.045 };
    case SceneFamily::altered:
        return { .headDrop = -0.8, .sway = 0.028, .swayPeriod = 2.8 };
    }
    return {};
}

// The clock starts at a random point between 0 and 10 seconds, so that scenes made together do not
// move in step.
RigSceneLayer::RigSceneLayer(const RigRandom& random)
    : m_back(kit::Layer::create())
    , m_front(kit::Layer::create())
    , m_t(random(0, 10))
{
    for (const auto& layer : { m_back, m_front }) {
        layer->setBounds({ 0, 0, 80, 100 });
        // With anchor and position at the origin, the layers' transforms act about the scene's
        // lower left corner; applyFrame() relies on that when it flips x and moves back by 80.
        layer->setAnchorPoint({ 0, 0 });
        layer->setPosition({ 0, 0 });
        layer->setZPosition(0);
        layer->setMasksToBounds(false);
    }
    m_back->setName("scene.back");
    m_front->setName("scene.front");
}

RigSceneLayer::~RigSceneLayer() = default;

void RigSceneLayer::setMirrored(bool mirrored)
{
    if (mirrored == m_mirrored)
        return;
    m_mirrored = mirrored;
    // An infinite last drop cannot lie within the threshold of a real one, so the next
    // applyFrame() writes the transform even though the drop itself has not changed.
    m_lastAppliedDrop = std::numeric_limits<double>::infinity();
}

void RigSceneLayer::setPalette(Color skin, bool outlined)
{
    if (skin == m_skin && outlined == m_outlined)
        return;
    m_skin = skin;
    m_outlined = outlined;
    // Colours are fixed in the layers when they are made, so the props have to be made again. It
    // is m_shown that is rebuilt, not m_family, so a running leave or enter carries on from where
    // it was.
    if (m_shown)
        build(m_shown);
}

void RigSceneLayer::snapToTarget()
{
    // Skips leaving and entering: the target's props are built at once and its pose is taken over
    // without easing. The transition values set below reach the layers with the next applyFrame().
    build(m_family);
    m_shown = m_family;
    m_phase = Idle {};
    m_transition = 1;
    m_transitionDrop = 0;
    m_live = Pose::target(m_family);
}

void RigSceneLayer::advance(double dt)
{
    m_t += dt;
    advanceTransition(dt);
    m_gesture = eased(m_gesture, m_gestureTarget, dt, kGestureTau);
    m_dim = eased(m_dim, m_dimTarget, dt, kDimTau);

    // The pose follows the target family from the first step on, whatever the props are doing.
    Pose target = Pose::target(m_family);
    m_live.headDrop = eased(m_live.headDrop, target.headDrop, dt, kPoseTau);
    m_live.headTilt = eased(m_live.headTilt, target.headTilt, dt, kPoseTau);
    m_live.lean = eased(m_live.lean, target.lean, dt, kPoseTau);
    m_live.bob = eased(m_live.bob, target.bob, dt, kPoseTau);
    m_live.sway = eased(m_live.sway, target.sway, dt, kPoseTau);
    m_live.lidFloor = eased(m_live.lidFloor, target.lidFloor, dt, kPoseTau);
    m_live.swayPeriod = target.swayPeriod;

    m_bobY = std::sin(2 * pi * m_t / kBobPeriod) * m_live.bob;
    // Summed step by step instead of taken from m_t / period: when the period jumps from 5.6 to
    // 2.8 the sway only runs faster, whereas a quotient would throw the angle to another point of
    // its cycle. The period must not be 0.
    m_swayPhase += dt / target.swayPeriod;
    m_swayAngle = m_live.sway * std::sin(2 * pi * m_swayPhase);
}

void RigSceneLayer::advanceTransition(double dt)
{
    // While props enter, a change of m_family waits; it is noticed here once the phase is idle
    // again. With nothing shown there is nothing to take away, so the new props are built in this
    // same step.
    if (std::holds_alternative<Idle>(m_phase)) {
        if (m_family == m_shown)
            return;
        if (m_shown) {
            // The props start to leave on the next step; this one leaves the layers alone.
            m_phase = Leaving { 0 };
            return;
        }
        build(m_family);
        m_shown = m_family;
        m_transition = 0;
        m_transitionDrop = -5;
        m_phase = Entering { 0 };
        return;
    }

    // Fades and sinks the old props evenly: 0.15 seconds in, u is 0.5, the opacity factor 0.5 and
    // the drop -3. Going back to the shown family midway does not stop the leave; its props are
    // built afresh at the end.
    if (auto* leaving = std::get_if<Leaving>(&m_phase)) {
        double elapsed = leaving->elapsed + dt;
        double u = std::min(elapsed / kLeaveTime, 1.0);
        m_transition = 1 - u;
        m_transitionDrop = -6 * u;
        if (elapsed < kLeaveTime) {
            m_phase = Leaving { elapsed };
            return;
        }
        // Whatever is targeted when the leave ends is what gets built.
        build(m_family);
        m_shown = m_family;
        if (m_family) {
            m_phase = Entering { 0 };
        } else {
            m_phase = Idle {};
            m_transition = 1;
            m_transitionDrop = 0;
        }
        return;
    }

    auto& entering = std::get<Entering>(m_phase);
    double elapsed = entering.elapsed + dt;
    // The fade is even but the rise slows down towards rest: after 0.13 seconds the props are at
    // half opacity, yet only 1.25 of the 5 points are left to climb.
    double u = std::min(elapsed / kEnterTime, 1.0);
    m_transition = u;
    m_transitionDrop = -5 * (1 - u) * (1 - u);
    if (elapsed < kEnterTime) {
        m_phase = Entering { elapsed };
        return;
    }
    m_phase = Idle {};
    m_transition = 1;
    m_transitionDrop = 0;
}

void RigSceneLayer::applyFrame()
{
    // The first family is built before m_shown is set, so m_family stands in for it; otherwise
    // flames would get the plain level in that first frame.
    std::optional<SceneFamily> drawn = m_shown ? m_shown : m_family;
    bool altered = drawn == SceneFamily::altered;

    // With m_dim at 1, a full gesture leaves a level of 0.35. For flames that becomes 0.7 + 0.3 *
    // 0.35 = 0.805, which the floor lifts to 0.85.
    double level = m_dim * (1 - 0.65 * m_gesture);
    // Flames stay bright on a dimmed head.
    if (altered)
        level = std::max(0.7 + 0.3 * level, 0.85);

    auto opacity = static_cast<float>(m_transition * level);
    // Compared with what was last written, not with the last frame, so a slow fade adds up until
    // it passes the threshold instead of being skipped for good.
    if (std::abs(opacity - m_lastAppliedAlpha) > kAlphaThreshold) {
        m_back->setOpacity(opacity);
        m_front->setOpacity(opacity);
        m_lastAppliedAlpha = opacity;
    }

    if (!(std::abs(m_transitionDrop - m_lastAppliedDrop) <= kDropThreshold)) {
        m_lastAppliedDrop = m_transitionDrop;
        Transform3D transform = Transform3D::makeTranslation(0, m_transitionDrop);
        if (m_mirrored) {
            // x becomes 80 - x: flip about the origin, move back by the scene's width, then drop.
            transform = Transform3D::makeScale(-1, 1)
                            .concatenating(Transform3D::makeTranslation(80, 0))
                            .concatenating(transform);
        }
        m_back->setTransform(transform);
        m_front->setTransform(transform);
    }

    for (auto& entry : m_animated) {
        double period = std::visit([](const auto& micro) { return micro.period; }, entry.micro);
        // The cycle position f runs from 0 up to but not including 1. With a period of 3.4, a
        // phase of 0.34 and m_t at 5.1, drive is 1.84 and f is 0.84. A drive a hair below zero
        // could round to exactly 1, hence the check after it.
        double drive = m_t / period + entry.phase;
        double f = drive - std::floor(drive);
        if (f >= 1)
            f = 0;
        if (std::abs(f - entry.lastDrive) <= kDriveThreshold)
            continue;
        entry.lastDrive = f;
        kit::Layer& layer = *entry.layer;
        // Positions are worked out from the stored base each time, so no error builds up.
        // setTransform() replaces the whole transform, so a layer given a Tilt or Pulse cannot
        // keep a rotation of its own.
        std::visit(
            [&](const auto& micro) {
                using M = std::decay_t<decltype(micro)>;
                if constexpr (std::is_same_v<M, Typing>) {
                    // A short wobble of two up-and-down swings at the start of each cycle, then rest.
                    double u = f * micro.period / micro.burst;
                    // The first sine is an envelope that is 0 at both ends of the burst, so the
                    // hand starts and stops without a jump; the second swings twice. At u = 0.125
                    // the offset is 0.38 amp, at u = 0.375 it is -0.92 amp.
                    double offset = u < 1 ? std::sin(pi * u) * std::sin(4 * pi * u) * micro.amp : 0;
                    layer.setPosition({ entry.base.x, entry.base.y + offset });
                } else if constexpr (std::is_same_v<M, Rise>) {
                    layer.setPosition({ entry.base.x, entry.base.y + f * micro.dy });
                    // The layer is invisible at both ends of the cycle, which hides the jump from
                    // the top of its path back to the base; it is brightest halfway up.
                    layer.setOpacity(std::sin(pi * f) * entry.alpha);
                } else if constexpr (std::is_same_v<M, Tilt>) {
                    layer.setTransform(rotation(std::sin(2 * pi * f) * micro.angle));
                } else if constexpr (std::is_same_v<M, Pulse>) {
                    double s = std::sin(2 * pi * f);
                    layer.setTransform(Transform3D::makeScale(1 + s * micro.scale, 1 + s * micro.scale));
                    layer.setOpacity(entry.alpha + s * micro.alpha);
                } else {
                    layer.setPosition({ entry.base.x - f * micro.dx, entry.base.y });
                    if (micro.fade)
                        layer.setOpacity(std::sin(pi * f) * entry.alpha);
                }
            },
            entry.micro);
    }
}

void RigSceneLayer::build(std::optional<SceneFamily> family)
{
    // Layer changes would otherwise animate by themselves. The transaction covers the removal, the
    // new layers and the applyFrame() at the end, which puts moving parts in place before they
    // first show.
    kit::Transaction transaction;
    kit::Transaction::setDisableActions(true);
    clear();
    if (family) {
        switch (*family) {
        case SceneFamily::deskWork:
            buildDeskWork();
            break;
        case SceneFamily::gaming:
            buildGaming();
            break;
        case SceneFamily::media:
            buildMedia();
            break;
        case SceneFamily::food:
            buildFood();
            break;
        case SceneFamily::sleep:
            buildSleep();
            break;
        case SceneFamily::motion:
            buildMotion();
            break;
        case SceneFamily::ambient:
            buildAmbient();
            break;
        case SceneFamily::vibing:
            buildVibing();
            break;
        case SceneFamily::altered:
            buildAltered();
            break;
        }
    }
    applyFrame();
}

void RigSceneLayer::clear()
{
    m_back->removeAllSublayers();
    m_front->removeAllSublayers();
    m_animated.clear();
}

void RigSceneLayer::animate(
    std::shared_ptr<kit::Layer> layer, Point base, Micro micro, double phase, double alpha)
{
    // base has to be the position the layer was given, since frames add to it, and alpha is the
    // opacity its motion fades to or swings about. Typing and Tilt do not read alpha.
    m_animated.push_back({ std::move(layer), base, micro, phase, alpha });
}

// A laptop seen from behind its lid, and two hands typing on it.
void RigSceneLayer::buildDeskWork()
{
    auto lid = rigShape(roundedRect(20.5, 8, 39, 19, 2.6), kDarkSlate);
    if (m_outlined)
        rigStroke(*lid, 1.6, Rounding::joins);
    m_front->addSublayer(lid);
    m_front->addSublayer(rigShape(roundedRect(22.5, 10, 35, 15, 1.6), kScreenBlue.withAlpha(0.92)));
    m_front->addSublayer(rigShape(roundedRect(25, 20, 24, 1.8, 0.9), kDarkSlate.withAlpha(0.45)));
    m_front->addSublayer(rigShape(roundedRect(25, 16, 17, 1.8, 0.9), kDarkSlate.withAlpha(0.45)));
    auto base = rigShape(roundedRect(16, 2.5, 48, 5.5, 2.2), kSteel);
    if (m_outlined)
        rigStroke(*base, 1.6, Rounding::joins);
    m_front->addSublayer(base);

    // The hands come last so that they lie over the laptop. The phase of 0.12 puts the right one
    // ahead, so the two do not strike together.
    auto left = hand(28, 8.6, 9.5, 0, false);
    animate(left, { 28, 8.6 }, Typing { 3.1, 0.8, 1.2 }, 0, 1);
    auto right = hand(52, 8.6, 9.5, 0, true);
    animate(right, { 52, 8.6 }, Typing { 3.1, 0.8, 1.2 }, 0.12, 1);
}

// A gamepad rocking in two hands.
void RigSceneLayer::buildGaming()
{
    // The pad's parts use the coordinates of this 40 x 18 box, whose lower left corner sits at
    // (20, 3) in the scene. Tilting the box turns them together, while the hands, added to m_front
    // instead, hold still.
    auto pad = containerLayer(40, 18);
    pad->setPosition({ 40, 12 });

    Path bodyPath = roundedRect(7, 4, 26, 10, 4.4);
    bodyPath.addEllipse({ 1.5, 2, 13, 13 });
    bodyPath.addEllipse({ 25.5, 2, 13, 13 });
    auto body = rigShape(bodyPath, kSteel);
    if (m_outlined)
        rigStroke(*body, 1.6, Rounding::joins);
    pad->addSublayer(body);

    Path cross = roundedRect(9.6, 6.4, 6.4, 2.2, 1.1);
    cross.addRoundedRect({ 11.7, 4.3, 2.2, 6.4 }, 1.1);
    pad->addSublayer(rigShape(cross, kDarkSlate));
    pad->addSublayer(rigShape(ellipse(24.4, 8.4, 3.6, 3.6), kAmber));
    pad->addSublayer(rigShape(ellipse(28.4, 4.9, 3.6, 3.6), kCoral));

    m_front->addSublayer(pad);
    animate(pad, { 40, 12 }, Tilt { 3.6, 0.07 }, 0, 1);

    hand(27, 13, 9, 0.55, false);
    hand(53, 13, 9, -0.55, true);
}

// A tablet held at its sides, its screen breathing softly.
void RigSceneLayer::buildMedia()
{
    auto frame = rigShape(roundedRect(15, 5, 50, 21, 3.2), kDarkSlate);
    if (m_outlined)
        rigStroke(*frame, 1.6, Rounding::joins);
    m_front->addSublayer(frame);

    // The screen's layer covers the scene so that it scales about the screen's centre.
    auto screen = rigShape(roundedRect(17.5, 7.5, 45, 16, 2), kScreenBlue.withAlpha(0.9));
    screen->setBounds({ 0, 0, 80, 100 });
    screen->setAnchorPoint({ 0.5, 0.155 });
    screen->setPosition({ 40, 15.5 });
    m_front->addSublayer(screen);
    animate(screen, { 40, 15.5 }, Pulse { 4.6, 0.012, 0.1 }, 0, 0.9);

    const Point play[] = { { 37, 11.4 }, { 37, 19.6 }, { 44, 15.5 } };
    m_front->addSublayer(rigShape(Path::polygon(play), kDarkSlate.withAlpha(0.8)));

    hand(14.5, 13, 8.6, -1.35, false);
    hand(65.5, 13, 8.6, 1.35, true);
}

// A plate with food and three wisps of steam.
void RigSceneLayer::buildFood()
{
    auto plate = rigShape(ellipse(19, 1, 42, 10), kCream);
    if (m_outlined)
        rigStroke(*plate, 1.6, Rounding::joins);
    m_front->addSublayer(plate);
    m_front->addSublayer(rigShape(ellipse(25, 2.6, 30, 6.6), kPlateGrey));
    m_front->addSublayer(rigShape(ellipse(31, 4.4, 18, 7.6), kToast));

    for (int i = 0; i < 3; ++i) {
        Path wisp;
        wisp.moveTo({ 0, 0 });
        wisp.addQuadCurveTo({ 0, 5 }, { 2.6, 2.5 });
        wisp.addQuadCurveTo({ 0, 10 }, { -2.6, 7.5 });
        auto layer = rigShape(wisp, std::nullopt);
        layer->setStrokeColor(kCream);
        layer->setLineWidth(1.5);
        layer->setLineCap(kit::LineCap::round);
        Point at { 32.0 + 8 * i, 11 };
        layer->setPosition(at);
        m_front->addSublayer(layer);
        animate(layer, at, Rise { 3.4, 9 }, 0.34 * i, 0.65);
    }
}

// Three Zs drifting up beside the head.
void RigSceneLayer::buildSleep()
{
    struct Z {
        double x, y, size;
    };
    const Z zs[] = { { 56, 70, 5.4 }, { 63, 78, 6.8 }, { 70, 87, 8.4 } };
    for (int i = 0; i < 3; ++i) {
        double s = zs[i].size;
        // The minimum keeps the small Z from looking thin: size 5.4 gives 1.19 and is raised to
        // 1.4, while 8.4 gives 1.85.
        double th = std::max(0.22 * s, 1.4);
        Path path;
        path.addRoundedRect({ -s / 2, s / 2 - th, s, th }, th / 2);
        path.addRoundedRect({ -s / 2, -s / 2, s, th }, th / 2);
        path.addPath(Path::roundedRect({ -0.67 * s, -th / 2, 1.34 * s, th }, th / 2),
            kit::AffineTransform::makeRotation(pi / 4));
        auto layer = rigShape(path, kCream);
        if (m_outlined)
            rigStroke(*layer, 1.2, Rounding::none);
        Point at { zs[i].x, zs[i].y };
        layer->setPosition(at);
        m_front->addSublayer(layer);
        animate(layer, at, Rise { 4.6, 6 }, 0.3 * i, 0.85);
    }
}

// Speed lines streaming past on both sides.
void RigSceneLayer::buildMotion()
{
    struct Bar {
        double x, y, length;
    };
    const Bar bars[] = { { 6, 44, 12 }, { 5, 68, 10 }, { 7, 32, 9 }, { 6, 56, 8 }, { 74, 50, 11 },
        { 73, 72, 9 }, { 74, 38, 8 } };
    // The count must match the array. Phases from 0 to 0.84 spread the bars over the cycle, so
    // that they stream past one after another.
    for (int i = 0; i < 7; ++i) {
        const Bar& bar = bars[i];
        auto layer = rigBoxedShape(bar.length, 3, roundedRect(0, 0, bar.length, 3, 1.5), kCream);
        Point at { bar.x, bar.y };
        layer->setPosition(at);
        m_front->addSublayer(layer);
        animate(layer, at, Slide { 2.2, 14, true }, 0.14 * i, 0.85);
    }
}

// Leaning on a counter with one forearm.
void RigSceneLayer::buildAmbient()
{
    auto counter = rigShape(roundedRect(44, 5, 36, 4.6, 2.3), kSteel.withAlpha(0.8));
    if (m_outlined)
        rigStroke(*counter, 1.6, Rounding::joins);
    m_front->addSublayer(counter);

    auto forearm = rigBoxedShape(7, 13, roundedRect(0, 0, 7, 13, 3.5), m_skin);
    if (m_outlined)
        rigStroke(*forearm, 1.6, Rounding::none);
    forearm->setAnchorPoint({ 0.5, 0 });
    forearm->setPosition({ 57, 8.5 });
    forearm->setTransform(rotation(0.22));
    m_front->addSublayer(forearm);

    hand(59.5, 9.4, 8, 0.32, false);
}

// Bubbles rising on the left.
void RigSceneLayer::buildVibing()
{
    struct Bubble {
        double x, y, r, phase;
    };
    const Bubble bubbles[] = { { 11, 18, 4.2, 0 }, { 18, 25, 3, 0.38 }, { 8, 31, 3.4, 0.7 } };
    for (const auto& bubble : bubbles) {
        double d = 2 * bubble.r;
        auto layer = rigBoxedShape(d, d, ellipse(0, 0, d, d), std::nullopt);
        layer->setStrokeColor(kMint);
        layer->setLineWidth(1.8);
        Point at { bubble.x, bubble.y };
        layer->setPosition(at);
        m_front->addSublayer(layer);
        animate(layer, at, Rise { 4.8, 16 }, bubble.phase, 0.9);
    }
}

// Flames on both sides behind the head, and two sparks in front.
void RigSceneLayer::buildAltered()
{
    struct Tongue {
        double x, y, w, h;
    };
    const Tongue tongues[] = { { 10, 50, 12, 21 }, { 13, 68, 12, 24 }, { 23, 74, 13, 22 }, { 57, 74, 13, 22 },
        { 67, 68, 12, 24 }, { 70, 50, 12, 21 } };
    struct Side {
        Point pivot;
        bool left;
        double period, phase;
    };
    const Side sides[] = { { { 15, 52 }, true, 1.6, 0 }, { { 65, 52 }, false, 2.1, 0.4 } };
    for (const auto& side : sides) {
        Path outer;
        Path inner;
        for (const auto& tongue : tongues) {
            if ((tongue.x < 40) != side.left)
                continue;
            addTongue(outer, tongue.x, tongue.y, tongue.w, tongue.h);
            // The core is smaller and sits a little higher: a tongue 12 wide and 21 high gets one
            // 6.24 wide and 12.6 high, starting 2.52 above its foot.
            addTongue(inner, tongue.x, tongue.y + 0.12 * tongue.h, 0.52 * tongue.w, 0.6 * tongue.h);
        }
        // The group covers the scene and scales about its pivot.
        auto group = containerLayer(80, 100);
        // Anchors are fractions of the box: the left pivot (15, 52) becomes (0.1875, 0.52). As the
        // position is the same point, the tongues keep scene coordinates.
        group->setAnchorPoint({ side.pivot.x / 80, side.pivot.y / 100 });
        group->setPosition(side.pivot);
        group->addSublayer(rigShape(outer, kFlame));
        group->addSublayer(rigShape(inner, kAmber));
        m_back->addSublayer(group);
        animate(group, side.pivot, Pulse { side.period, 0.09, 0.12 }, side.phase, 0.92);
    }

    struct Spark {
        Point at;
        double phase;
    };
    const Spark sparks[] = { { { 68, 76 }, 0 }, { { 13, 72 }, 0.33 } };
    for (const auto& spark : sparks) {
        auto layer = rigShape(ellipse(-1.1, -1.1, 2.2, 2.2), kAmber);
        layer->setPosition(spark.at);
        m_front->addSublayer(layer);
        animate(layer, spark.at, Rise { 2.2, 9 }, spark.phase, 0.95);
    }
}

// A cartoon hand of width w seen from the back, fingers hanging down, centred on (x, y).
std::shared_ptr<kit::Layer> RigSceneLayer::hand(
    double x, double y, double w, double rotationAngle, bool thumbOnLeft)
{
    // Everything scales with the palm's width. For w = 10 a finger is 1.9 wide and hangs up to 4.2
    // below the palm, the palm is 6.2 high, and the box is 13.8 x 10.4 with its middle at m = 6.9,
    // which leaves a finger's width free on either side.
    double f = 0.19 * w;
    double l = 0.42 * w;
    double p = 0.62 * w;

    auto container = containerLayer(w + 2 * f, p + l);
    container->setAnchorPoint({ 0.5, 0.5 });
    container->setPosition({ x, y });
    container->setTransform(rotation(rotationAngle));
    double m = 0.69 * w;

    // Their upper ends all meet under the palm; they hang down by different lengths.
    const double lengths[] = { 0.82, 1.0, 0.94, 0.76 };
    Path fingers;
    for (int i = 0; i < 4; ++i) {
        double centre = m - 0.36 * w + 0.25 * w * i;
        double h = lengths[i];
        // For w = 10 and a length of 0.82 the finger starts at 0.76 and is 5.34 high, ending at
        // 6.1 like the others. That is 1.9 above the palm's lower edge, so the palm, added later,
        // hides the ends.
        fingers.addRoundedRect({ centre - f / 2, l * (1 - h), f, f + l * h }, f / 2);
    }
    auto fingerLayer = rigShape(fingers, m_skin);
    auto palm = rigShape(roundedRect(m - w / 2, l, w, p, 0.42 * p), m_skin);
    if (m_outlined) {
        rigStroke(*fingerLayer, 1.3, Rounding::joins);
        rigStroke(*palm, 1.3, Rounding::joins);
    }
    container->addSublayer(fingerLayer);
    container->addSublayer(palm);

    double thumbHeight = 1.25 * f;
    auto thumb = rigBoxedShape(
        0.5 * w, thumbHeight, roundedRect(0, 0, 0.5 * w, thumbHeight, thumbHeight / 2), m_skin);
    if (m_outlined)
        rigStroke(*thumb, 1.3, Rounding::none);
    // Held by its inner end, the thumb turns about the point where it joins the palm and points
    // outwards and down on either side.
    thumb->setAnchorPoint({ thumbOnLeft ? 1.0 : 0.0, 0.5 });
    thumb->setPosition({ thumbOnLeft ? m - 0.42 * w : m + 0.42 * w, l + 0.42 * p });
    thumb->setTransform(rotation(thumbOnLeft ? 0.55 : -0.55));
    container->addSublayer(thumb);

    // The hand adds itself, so callers must first have added whatever it should cover; they need
    // the returned layer just to animate it.
    m_front->addSublayer(container);
    return container;
}

} // namespace vidar
