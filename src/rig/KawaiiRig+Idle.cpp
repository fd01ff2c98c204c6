// A rig's life between touches: breathing, blinking, small eye movements, following a look
// target, the vital mode and the mood, the headphones' fade and the scene's sway, one step at a time.

#include "kit/Layer.h"
#include "kit/ShapeLayer.h"
#include "kit/Transaction.h"
#include "rig/KawaiiRig.h"
#include "rig/MoodLook.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vidar {

namespace {

using kit::Point;
using kit::Transform3D;

constexpr double kTwoPi = 2 * std::numbers::pi;

// Where the targets of each vital mode lie.
struct VitalTargets {
    double energy;
    double lid;
    double headDrop;
};

VitalTargets targets(const VitalMode& mode, Mood mood)
{
    switch (mode.kind()) {
    case VitalMode::Kind::awake: {
        auto look = MoodLook::of(mood);
        double e = mode.energy();
        return { .energy = look.energyFactor * e,
            .lid = std::min(0.35 * (1 - e) + look.extraLid, 1.0),
            .headDrop = 0 };
    }
    case VitalMode::Kind::dozing:
        return { .energy = 0.45, .lid = 0.85, .headDrop = 2.8 };
    case VitalMode::Kind::night:
        return { .energy = 0.35, .lid = 1.0, .headDrop = 3.6 };
    }
    return { .energy = 1, .lid = 0, .headDrop = 0 };
}

// The fraction of the remaining distance an eased value covers in a step of dt with time constant
// tau: the same approach whatever the step rate.
double approach(double dt, double tau)
{
    return 1 - std::exp(-dt / tau);
}

} // namespace

void KawaiiRig::advance(double dt)
{
    // Every layer change of a step shows at once, the hand of a program starting now included.
    kit::Transaction transaction;
    kit::Transaction::setDisableActions(true);

    m_time += dt;
    easeVitals(dt);
    // Dozing and night hold the blink where it is.
    if (m_mode.isAwake())
        stepBlink(dt);
    stepSaccades(dt);
    easeGaze(dt);

    Motion motion;
    motion.arm = advanceGesture(dt);

    m_scene.setDimTarget(m_mode.isAwake() ? 1.0 : 0.4);
    m_scene.setGestureTarget(m_program || m_nodTime || m_reactTime ? 1.0 : 0.0);
    m_scene.advance(dt);

    // The phase moves on by this step's share of the current period. Deriving it from the rig's
    // whole lifetime instead would jump by many cycles whenever the period changes on a long-lived
    // head; kept within one turn so that it never loses precision.
    double period = 3.6 / std::max(m_effEnergy, 0.3);
    m_breathPhase = std::fmod(m_breathPhase + kTwoPi * dt / period, kTwoPi);
    motion.breath = std::sin(m_breathPhase);

    motion.nodOffset = 0;
    if (m_nodTime) {
        double t = *m_nodTime + dt;
        m_nodTime = t >= 0.7 ? std::nullopt : std::optional(t);
        motion.nodOffset = -2.4 * std::sin(std::numbers::pi * std::min(t / 0.7, 1.0));
    }

    motion.bounce = 0;
    motion.browLift = 0;
    if (m_reactTime) {
        double t = *m_reactTime + dt;
        m_reactTime = t >= 0.7 ? std::nullopt : std::optional(t);
        double s = std::sin(std::numbers::pi * std::min(t / 0.7, 1.0));
        motion.bounce = 2.8 * s;
        motion.browLift = 2.4 * s;
    }

    applyFrame(dt, motion);
}

void KawaiiRig::easeVitals(double dt)
{
    auto target = targets(m_mode, m_mood);
    // Lids close more slowly than they open.
    double k = approach(dt, target.lid > m_lidBase ? 0.35 : 0.22);
    m_effEnergy += k * (target.energy - m_effEnergy);
    m_headDrop += k * (target.headDrop - m_headDrop);
    m_lidBase += k * (target.lid - m_lidBase);
}

void KawaiiRig::stepBlink(double dt)
{
    switch (m_blinkPhase) {
    case BlinkPhase::idle:
        // A tired head blinks less often.
        m_blinkTimer -= dt * std::max(m_effEnergy, 0.3);
        if (m_blinkTimer <= 0)
            m_blinkPhase = BlinkPhase::closing;
        return;
    case BlinkPhase::closing:
        m_blinkProgress = std::min(m_blinkProgress + dt / 0.08, 1.0);
        if (m_blinkProgress >= 1) {
            m_blinkPhase = BlinkPhase::closed;
            m_blinkTimer = 0.06;
        }
        return;
    case BlinkPhase::closed:
        m_blinkTimer -= dt;
        if (m_blinkTimer <= 0)
            m_blinkPhase = BlinkPhase::opening;
        return;
    case BlinkPhase::opening:
        m_blinkProgress = std::max(m_blinkProgress - dt / 0.12, 0.0);
        if (m_blinkProgress <= 0) {
            m_blinkPhase = BlinkPhase::idle;
            // Now and then a quick second blink follows.
            m_blinkTimer = m_random(0, 1) < 0.12 ? m_random(0.15, 0.3) : m_random(2.4, 7.2);
        }
        return;
    }
}

void KawaiiRig::stepSaccades(double dt)
{
    m_saccadeTimer -= dt;
    if (m_saccadeTimer > 0)
        return;
    m_saccadeTimer = m_random(0.6, 2.6);
    // Eyes that follow something wander less.
    double a = m_lookTarget ? 0.5 : 1.3;
    double x = m_random(-a, a);
    double y = m_random(-0.7 * a, 0.7 * a);
    m_saccadeOffset = { x, y };
}

void KawaiiRig::easeGaze(double dt)
{
    Point goal;
    if (!m_mode.isAwake()) {
        m_gazeGoal = {};
    } else if (m_lookTarget) {
        // Small moves of the target are ignored, so that the eyes do not jitter with the pointer.
        if (std::abs(m_lookTarget->x - m_lastTargetRaw.x) > 8
            || std::abs(m_lookTarget->y - m_lastTargetRaw.y) > 8)
            m_lastTargetRaw = *m_lookTarget;
        m_gazeGoal = { std::clamp((m_lastTargetRaw.x - 40) / 70, -1.0, 1.0),
            std::clamp((m_lastTargetRaw.y - 60) / 70, -1.0, 1.0) };
        goal = m_gazeGoal;
    } else {
        // The eyes hold their last direction for a moment after the target goes, then return.
        if (m_time - m_lastLookSeen > 0.8)
            m_gazeGoal = {};
        goal = m_gazeGoal;
    }
    double k = approach(dt, 0.09);
    m_gaze = { m_gaze.x + k * (goal.x - m_gaze.x), m_gaze.y + k * (goal.y - m_gaze.y) };
}

void KawaiiRig::applyFrame(double dt, const Motion& motion)
{
    m_scene.applyFrame();

    // The props of these families cover the chest.
    auto shown = m_scene.shown();
    bool hideChest
        = shown == SceneFamily::deskWork || shown == SceneFamily::gaming || shown == SceneFamily::media;
    if (hideChest != m_chestHidden) {
        m_chestHidden = hideChest;
        m_chestGroup->setHidden(hideChest);
    }

    // The scene's share of the pose shrinks to 35 % while a gesture runs.
    const auto& pose = m_scene.live();
    double damp = 1 - 0.65 * m_scene.gesture();
    double bobY = m_scene.bobY();
    double sway = m_scene.swayAngle();
    m_headGroup->setTransform(
        Transform3D::makeTranslation(m_peekX + pose.lean * damp,
            bobY + motion.nodOffset + motion.bounce + 1.3 * motion.breath - m_headDrop - pose.headDrop * damp)
            .rotated(0.06 * m_gaze.x + m_peekTilt + (pose.headTilt + sway) * damp, 0, 0, 1));
    m_bodyGroup->setTransform(
        Transform3D::makeTranslation(0.35 * m_peekX + 0.7 * pose.lean * damp, 0.6 * bobY)
            .scaled(1 + 0.012 * motion.breath, 1 - 0.018 * motion.breath, 1)
            .rotated(0.5 * sway, 0, 0, 1));
    m_armGroup->setTransform(motion.arm);
    // A raised hand is drawn in front of the face, not behind it; parked, the arm goes back
    // between body and head.
    bool armInFront = m_program && m_program->kind != GestureProgram::Kind::nod
        && !(m_program->kind == GestureProgram::Kind::ping && m_program->gesture == PingGesture::peek);
    if (armInFront != m_armInFront) {
        m_armInFront = armInFront;
        m_armGroup->setZPosition(armInFront ? 1 : 0);
    }

    if (std::abs(m_headphonesAlpha - m_headphonesTarget) > 0.004) {
        m_headphonesAlpha += std::min(dt / 0.3, 1.0) * (m_headphonesTarget - m_headphonesAlpha);
        m_headphonesGroup->setOpacity(m_headphonesAlpha);
    }

    auto look = MoodLook::of(m_mood);
    double k2 = std::min(2 * dt, 1.0);
    m_moodBrow += k2 * (look.browOffset - m_moodBrow);
    double shift = motion.browLift + m_moodBrow;
    if (std::abs(shift - m_lastBrowShift) > 0.01) {
        m_lastBrowShift = shift;
        m_browL->setPosition({ 28, 74 + shift });
        m_browR->setPosition({ 52, 74 + shift });
    }
    m_moodSad += k2 * (look.sadness - m_moodSad);
    if (std::abs(m_moodSad - m_lastMoodSad) > 0.01) {
        m_lastMoodSad = m_moodSad;
        // At rest the inner ends sit lower (-0.12, +0.12); sadness lifts them (+0.18, -0.18).
        m_browL->setTransform(Transform3D::makeRotation(0.3 * m_moodSad - 0.12, 0, 0, 1));
        m_browR->setTransform(Transform3D::makeRotation(0.12 - 0.3 * m_moodSad, 0, 0, 1));
    }

    // The pupils sink by up to a point as a blink closes.
    double px = 2.8 * m_gaze.x + m_saccadeOffset.x;
    double py = 2.2 * m_gaze.y + m_saccadeOffset.y - m_blinkProgress;
    if (std::abs(px - m_lastPupilOffset.x) > 0.02 || std::abs(py - m_lastPupilOffset.y) > 0.02) {
        m_lastPupilOffset = { px, py };
        m_pupilL->setPosition({ 28 + px, 60 + py });
        m_pupilR->setPosition({ 52 + px, 60 + py });
    }

    double lid = std::max({ pose.lidFloor, m_lidBase, m_blinkProgress, 0.001 });
    if (std::abs(lid - m_lastLidScale) > 0.001) {
        m_lastLidScale = lid;
        m_lidL->setTransform(Transform3D::makeScale(1, lid, 1));
        m_lidR->setTransform(Transform3D::makeScale(1, lid, 1));
    }
}

} // namespace vidar
