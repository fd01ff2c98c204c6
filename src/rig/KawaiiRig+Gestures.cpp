// A rig's gesture programs: the hand gestures of touches, the reaction with its sparkle burst and
// the nod, queued so that touches arriving close together play one after another.

#include "kit/Animation.h"
#include "kit/AnimationEngine.h"
#include "kit/Layer.h"
#include "kit/ShapeLayer.h"
#include "kit/Transaction.h"
#include "rig/KawaiiRig.h"
#include "rig/RigDrawing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace vidar {

namespace {

using kit::Transform3D;

constexpr double pi = std::numbers::pi;
// The arm parked below the root's bottom edge, and raised with the hand beside the face.
const Transform3D kRest = Transform3D::makeTranslation(0, -58, 0);
const Transform3D kRaised = Transform3D::makeTranslation(2, 12, 0);
// How long a program waits after the one before it ended, when it was queued behind it.
constexpr double kGap = 0.4;
constexpr size_t kQueueLimit = 3;

double clamped(double u)
{
    return std::clamp(u, 0.0, 1.0);
}

// An ease-out from 0 to 1 over d seconds that overshoots about 10 % before it settles.
double raiseCurve(double t, double d)
{
    double v = clamped(t / d) - 1;
    return 1 + 2.7 * v * v * v + 1.7 * v * v;
}

// From the rest to the raised pose over d seconds.
Transform3D raise(double t, double d)
{
    double e = raiseCurve(t, d);
    return Transform3D::makeTranslation(2 * e, 12 * e - 58 * (1 - e), 0);
}

// From the raised pose back to the rest over d seconds from t0, accelerating.
Transform3D lower(double t, double t0, double d)
{
    double v = clamped((t - t0) / d);
    double q = v * v;
    return Transform3D::makeTranslation(2 * (1 - q), 12 * (1 - q) - 58 * q, 0);
}

// Two knocks of 0.18 s each, 0.3 s apart, 8 points deep; u is the time since the arm went up.
double knockDepth(double u)
{
    if (u >= 0 && u < 0.18)
        return -8 * std::sin(pi * u / 0.18);
    if (u >= 0.3 && u < 0.48)
        return -8 * std::sin(pi * (u - 0.3) / 0.18);
    return 0;
}

} // namespace

void KawaiiRig::play(PingGesture gesture)
{
    enqueue({ .kind = GestureProgram::Kind::ping, .gesture = gesture });
}

void KawaiiRig::react()
{
    enqueue({ .kind = GestureProgram::Kind::koza });
}

void KawaiiRig::nod()
{
    enqueue({ .kind = GestureProgram::Kind::nod });
}

void KawaiiRig::enqueue(GestureProgram program)
{
    if (!m_program && m_queue.empty() && m_gestureGap <= 0) {
        begin(program);
        return;
    }
    // A repeated touch does not play twice in a row.
    const GestureProgram* last = !m_queue.empty() ? &m_queue.back() : m_program ? &*m_program : nullptr;
    if (last && *last == program)
        return;
    // At most three wait; the oldest waiting one gives way. A running program is never cut short.
    if (m_queue.size() >= kQueueLimit)
        m_queue.erase(m_queue.begin());
    m_queue.push_back(program);
}

void KawaiiRig::begin(GestureProgram program)
{
    {
        // A program may start from a host's call, outside any step: the new hand shows at once.
        kit::Transaction transaction;
        kit::Transaction::setDisableActions(true);
        switch (program.kind) {
        case GestureProgram::Kind::ping:
            switch (program.gesture) {
            case PingGesture::wave:
            case PingGesture::hiFive:
            case PingGesture::salute:
                buildHand(HandShape::open);
                break;
            case PingGesture::peace:
                buildHand(HandShape::peace);
                break;
            case PingGesture::knock:
            case PingGesture::fistBump:
                buildHand(HandShape::fist);
                break;
            case PingGesture::peek:
                break;
            }
            break;
        case GestureProgram::Kind::koza:
            buildHand(HandShape::koza);
            break;
        case GestureProgram::Kind::nod:
            break;
        }
    }
    m_program = program;
    m_programT = 0;
    m_sparkled = false;
    if (program.kind == GestureProgram::Kind::nod)
        m_nodTime = 0;
    if (program.kind == GestureProgram::Kind::koza)
        m_reactTime = 0;
}

Transform3D KawaiiRig::advanceGesture(double dt)
{
    m_peekX = 0;
    m_peekTilt = 0;
    if (!m_program) {
        if (m_gestureGap > 0)
            m_gestureGap = std::max(m_gestureGap - dt, 0.0);
        if (m_gestureGap <= 0 && !m_queue.empty()) {
            GestureProgram next = m_queue.front();
            m_queue.erase(m_queue.begin());
            // Its motion starts with the next step.
            begin(next);
        }
        return kRest;
    }
    m_programT += dt;
    return armPose(*m_program, m_programT);
}

Transform3D KawaiiRig::armPose(GestureProgram program, double t)
{
    auto end = [&](double at) {
        if (t < at)
            return false;
        m_program.reset();
        m_gestureGap = m_queue.empty() ? 0 : kGap;
        return true;
    };

    switch (program.kind) {
    case GestureProgram::Kind::nod:
        // The head dips on its own (nodTime); the arm stays down.
        end(0.7);
        return kRest;

    case GestureProgram::Kind::koza:
        if (end(1.77))
            return kRest;
        if (t < 0.32)
            return Transform3D::makeTranslation(0, -58 * (1 - raiseCurve(t, 0.32)), 0);
        if (t < 1.47) {
            if (!m_sparkled) {
                m_sparkled = true;
                spawnSparkles();
            }
            return Transform3D::makeRotation(0.09 * std::sin(2 * pi * (t - 0.32) / 0.42), 0, 0, 1);
        }
        return Transform3D::makeTranslation(0, -58 * std::pow(clamped((t - 1.47) / 0.3), 2), 0);

    case GestureProgram::Kind::ping:
        break;
    }

    switch (program.gesture) {
    case PingGesture::wave:
        if (end(1.63))
            return kRest;
        if (t < 0.3)
            return raise(t, 0.3);
        if (t < 1.35) {
            // A swing of 0.35 s whose size swells and fades over 1.05 s.
            double u = t - 0.3;
            return kRaised.rotated(0.24 * std::sin(pi * u / 1.05) * std::sin(2 * pi * u / 0.35), 0, 0, 1);
        }
        return lower(t, 1.35, 0.28);

    case PingGesture::hiFive:
        if (end(1.21))
            return kRest;
        if (t < 0.26)
            return raise(t, 0.26);
        if (t < 0.4) {
            double s = (t - 0.26) / 0.14;
            return kRaised.translated(0, 3 * s).scaled(1 + 0.14 * s, 1 + 0.14 * s);
        }
        if (t < 0.95) {
            double s = std::min((t - 0.4) / 0.2, 1.0);
            return kRaised.translated(0, 3 - s).scaled(1.14 - 0.06 * s, 1.14 - 0.06 * s);
        }
        return lower(t, 0.95, 0.26);

    case PingGesture::peace:
        if (end(1.58))
            return kRest;
        if (t < 0.3)
            return raise(t, 0.3);
        if (t < 1.3)
            return kRaised.rotated(0.09 * std::sin(2 * pi * (t - 0.3) / 0.45), 0, 0, 1);
        return lower(t, 1.3, 0.28);

    case PingGesture::knock:
        if (end(1.25))
            return kRest;
        if (t < 0.24)
            return raise(t, 0.24);
        if (t < 0.84)
            return kRaised.translated(0, knockDepth(t - 0.24));
        if (t < 0.99)
            return kRaised;
        return lower(t, 0.99, 0.26);

    case PingGesture::salute: {
        if (end(1.35))
            return kRest;
        if (t < 0.26)
            return raise(t, 0.26);
        // The hand moves up to the brow, holds, and comes back before the arm goes down.
        auto toBrow = [](double s) { return kRaised.translated(-9 * s, 6 * s).rotated(-0.42 * s, 0, 0, 1); };
        if (t < 0.4)
            return toBrow((t - 0.26) / 0.14);
        if (t < 0.95)
            return toBrow(1);
        if (t < 1.11)
            return toBrow(1 - (t - 0.95) / 0.16);
        return lower(t, 1.11, 0.24);
    }

    case PingGesture::fistBump:
        if (end(1.18))
            return kRest;
        if (t < 0.26)
            return raise(t, 0.26);
        if (t < 0.42) {
            double k = 1 + 0.18 * (t - 0.26) / 0.16;
            return kRaised.scaled(k, k);
        }
        if (t < 0.92)
            return kRaised.scaled(1.18, 1.18);
        return lower(t, 0.92, 0.26);

    case PingGesture::peek:
        // The whole head leans out instead of the arm; the body follows a little.
        if (end(1.6))
            return kRest;
        if (t < 0.35) {
            double w = 1 - std::pow(1 - t / 0.35, 2);
            m_peekX = -26 * w;
            m_peekTilt = -0.18 * w;
        } else if (t < 1.3) {
            m_peekX = -26;
            m_peekTilt = -0.18 + 0.02 * std::sin(2 * pi * (t - 0.35) / 0.8);
        } else {
            double v = std::pow((t - 1.3) / 0.3, 2);
            m_peekX = -26 * (1 - v);
            m_peekTilt = -0.18 * (1 - v);
        }
        return kRest;
    }
    return kRest;
}

void KawaiiRig::spawnSparkles()
{
    constexpr std::array<kit::Point, 3> kPlaces { { { 70, 56 }, { 57, 62 }, { 74, 45 } } };
    kit::Path plus;
    plus.addRoundedRect({ 2.1, 0, 1.8, 6 }, 0.9);
    plus.addRoundedRect({ 0, 2.1, 6, 1.8 }, 0.9);
    // The animations' begin times are on the clock the animation engine runs on. With no engine
    // installed nothing would run the burst or remove the sparkles after it, so none are made.
    const kit::AnimationEngine* engine = kit::AnimationEngine::installed();
    if (!engine)
        return;
    const double now = engine->now();

    for (size_t i = 0; i < kPlaces.size(); ++i) {
        auto sparkle = rigBoxedShape(6, 6, plus, kit::Color::fromHex(0xF2C879));
        sparkle->setName("sparkle");
        sparkle->setOpacity(0);
        sparkle->setPosition(kPlaces[i]);
        m_rootLayer->addSublayer(sparkle);

        kit::AnimationGroup burst;
        burst.add(
            kit::KeyframeAnimation(std::string(kit::LayerKey::opacity), { 0.0, 1.0, 0.0 }, { 0, 0.3, 1 }));
        burst.add(kit::KeyframeAnimation(
            std::string(kit::LayerKeyPath::transformScale), { 0.3, 1.15, 0.9 }, { 0, 0.5, 1 }));
        burst.duration = 0.55;
        // Each sparkle waits for its turn unseen.
        burst.beginTime = now + 0.12 * static_cast<double>(i);
        burst.fillMode = kit::FillMode::backwards;

        kit::Transaction transaction;
        // Weakly: the layer holds the animation that holds this completion.
        std::weak_ptr<kit::Layer> weak = sparkle;
        kit::Transaction::setCompletion([weak] {
            if (auto layer = weak.lock())
                layer->removeFromSuperlayer();
        });
        sparkle->addAnimation(burst, "sparkle");
    }
}

} // namespace vidar
