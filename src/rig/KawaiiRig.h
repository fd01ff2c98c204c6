#pragma once

#include "kit/Color.h"
#include "kit/Geometry.h"
#include "kit/Transform3D.h"
#include "model/RigPreset.h"
#include "rig/HeadPuppet.h"
#include "rig/RigRandom.h"
#include "rig/RigSceneLayer.h"

#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace kit {
class Layer;
class ShapeLayer;
} // namespace kit

namespace vidar {

// The procedural cartoon head of one person: a hooded upper body with a head, face, hair and
// accessories, built as a tree of shape layers in an 80 x 100 point space (y up) from a look
// (Preset) in a drawing style (Style), with the scene props around it. Every host that shows a
// head creates and owns its rig and inserts rootLayer() into its own tree; the frame clock holds
// it weakly and advances it. Main thread only.
class KawaiiRig final : public HeadPuppet {
public:
    using Preset = RigPreset;
    using Style = RigStyle;

    // The shapes the raised hand can take: the horns sign (index and little finger up), an open
    // hand, the peace sign and a fist.
    enum class HandShape {
        koza,
        open,
        peace,
        fist,
    };

    // A complete, drawable rig. The style is fixed for the rig's life; the look can change. Its
    // random draws (starting phases, blink intervals, eye movements) come from `random`.
    static std::shared_ptr<KawaiiRig> create(const Preset&, Style, RigRandom random = systemRigRandom());
    ~KawaiiRig() override;
    KawaiiRig(const KawaiiRig&) = delete;
    KawaiiRig& operator=(const KawaiiRig&) = delete;

    // Shows another look on the same rig without disturbing anything that runs on it: its clock,
    // mode, mood, gaze, scene and hand shape carry on, and the next step rewrites the eyes and
    // brows. Animated, the head gives a short pop.
    void apply(const Preset&, Animate);

    // The look last built and the style the rig was created with.
    const Preset& preset() const { return m_preset; }
    Style style() const { return m_style; }

    // A calm pose for a still portrait: the clock and the breath at their start, no blink under way and
    // none for at least `blinkDelay` seconds, the lids redrawn open by the next step.
    void settleForPortrait(double blinkDelay);

    // Rebuilds the hand in another shape; the next build draws the hand in the shape last built.
    void buildHand(HandShape);
    HandShape currentHand() const { return m_currentHand; }

    // What the contract's setters last stored.
    const VitalMode& mode() const { return m_mode; }
    Mood currentMood() const { return m_mood; }
    std::optional<AppCategory> now() const { return m_now; }
    // The scene family last handed over.
    std::optional<SceneFamily> currentScene() const { return m_scene.family(); }
    const RigSceneLayer& scene() const { return m_scene; }

    // What the steps have eased so far: the effective energy (mood included), the resting lid
    // closure (0 open, 1 shut), how far the head has sunk (points), the gaze and its goal (each
    // component in -1...1) and the closure of a running blink.
    double effectiveEnergy() const { return m_effEnergy; }
    double lidBase() const { return m_lidBase; }
    double headDrop() const { return m_headDrop; }
    kit::Point gaze() const { return m_gaze; }
    kit::Point gazeGoal() const { return m_gazeGoal; }
    double blinkProgress() const { return m_blinkProgress; }

    // Gesture programs: true while one runs; how many wait behind it (at most three).
    bool isGesturing() const { return m_program.has_value(); }
    bool isPlayingGesture() const { return m_program.has_value(); }
    size_t queuedGestureCount() const { return m_queue.size(); }

    // HeadPuppet. A glance is held, and a look target remembered, for seconds of the rig's own
    // steps: a rig that is not advanced holds them.
    const std::shared_ptr<kit::Layer>& rootLayer() const override { return m_rootLayer; }
    std::optional<kit::Point> lookTarget() const override { return m_lookTarget; }
    void setLookTarget(std::optional<kit::Point>) override;
    bool isGlancing() const override;
    void set(VitalMode) override;
    void set(Mood) override;
    void setHeadphones(bool on) override;
    void setNow(std::optional<AppCategory>) override;
    void setScene(std::optional<SceneFamily>, Animate) override;
    void setSceneMirrored(bool) override;
    void nod() override;
    void react() override;
    void glance(kit::Point at, double hold) override;
    void play(PingGesture) override;
    void openEyes(double seconds) override;

    // Tickable
    void advance(double seconds) override;

private:
    enum class BlinkPhase {
        idle,
        closing,
        closed,
        opening,
    };

    // A queued hand or head motion: the gesture of a touch, the reaction (played with the horns
    // sign) or a nod. Two pings are the same program only with the same gesture.
    struct GestureProgram {
        enum class Kind {
            ping,
            koza,
            nod,
        };
        Kind kind;
        PingGesture gesture { PingGesture::wave };

        bool operator==(const GestureProgram& other) const
        {
            return kind == other.kind && (kind != Kind::ping || gesture == other.gesture);
        }
    };

    KawaiiRig(const Preset&, Style, RigRandom);

    // The whole layer tree, bottom to top; what a build adds, in order, is its z-order.
    void build(const Preset&);
    struct Colors {
        kit::Color skin;
        kit::Color hair;
        kit::Color hoodie;
    };
    Colors palette(const Preset&) const;
    // The outline of the outlined styles (dark, round joins and caps); nothing for kawaii.
    kit::ShapeLayer& styled(kit::ShapeLayer&, double width) const;
    bool isOutlined() const { return m_style != Style::kawaii; }
    // How far the ears, and what hangs on them, move in towards the narrower sticker face, so that
    // they tuck under it as they do under the round face (0 for the round face).
    double earInset() const { return m_style == Style::sticker ? 5 : 0; }

    // Head and face.
    void buildHair(Preset::HairStyle, kit::Color color);
    void buildEyes(kit::Color skin, Preset::EyeSymbol, int64_t scale);
    void buildBrows(kit::Color hair, int64_t weight);
    void buildMouth();
    void buildNose(kit::Color skin, int64_t size);

    // Body, hand and accessories.
    void buildArm(kit::Color skin, kit::Color hoodie);
    void buildChestIcon(Preset::ChestIcon);
    void buildSmileChest(double cx, double cy);
    void buildEarrings(Preset::Earring);
    void buildBlush(Preset::Blush, kit::Color skin);
    void buildTattoo(Preset::Tattoo);
    void buildGlasses(bool round);
    void buildFacialHair(Preset::FacialHair, kit::Color color, int64_t jaw);
    void buildStubble(kit::Color color, int64_t jaw);
    void buildHeadphones();

    void setMouth(Mood, Animate);

    // Idle life, one step of dt seconds each.
    void easeVitals(double dt);
    void stepBlink(double dt);
    void stepSaccades(double dt);
    void easeGaze(double dt);
    // What a step moves besides the eased state.
    struct Motion {
        double breath;
        double nodOffset;
        double bounce;
        double browLift;
        kit::Transform3D arm;
    };
    void applyFrame(double dt, const Motion&);

    // Gesture programs.
    void enqueue(GestureProgram);
    void begin(GestureProgram);
    // One step of the running program; the arm's transform for this step.
    kit::Transform3D advanceGesture(double dt);
    kit::Transform3D armPose(GestureProgram, double t);
    void spawnSparkles();

    const Style m_style;
    RigRandom m_random;
    const std::shared_ptr<kit::Layer> m_rootLayer;
    Preset m_preset;
    std::optional<kit::Point> m_lookTarget;
    const std::shared_ptr<kit::Layer> m_bodyGroup;
    const std::shared_ptr<kit::Layer> m_headGroup;
    const std::shared_ptr<kit::Layer> m_armGroup;
    const std::shared_ptr<kit::Layer> m_headphonesGroup;
    RigSceneLayer m_scene;
    const std::shared_ptr<kit::Layer> m_chestGroup;
    std::shared_ptr<kit::ShapeLayer> m_pupilL;
    std::shared_ptr<kit::ShapeLayer> m_pupilR;
    std::shared_ptr<kit::ShapeLayer> m_lidL;
    std::shared_ptr<kit::ShapeLayer> m_lidR;
    std::shared_ptr<kit::ShapeLayer> m_browL;
    std::shared_ptr<kit::ShapeLayer> m_browR;
    std::shared_ptr<kit::ShapeLayer> m_mouthLayer;
    double m_time { 0 };
    double m_breathPhase { 0 };
    double m_blinkTimer { 0 };
    double m_blinkProgress { 0 };
    BlinkPhase m_blinkPhase { BlinkPhase::idle };
    double m_saccadeTimer { 0.9 };
    kit::Point m_saccadeOffset;
    kit::Point m_gaze;
    kit::Point m_gazeGoal;
    double m_lastLookSeen { 0 };
    kit::Point m_lastTargetRaw;
    double m_glanceUntil { 0 };
    VitalMode m_mode { VitalMode::awake(1.0) };
    double m_effEnergy { 1.0 };
    double m_lidBase { 0 };
    double m_headDrop { 0 };
    Mood m_mood { Mood::neutral };
    double m_moodBrow { 0 };
    double m_moodSad { 0 };
    std::optional<AppCategory> m_now;
    std::optional<double> m_nodTime;
    std::optional<double> m_reactTime;
    double m_headphonesTarget { 0 };
    double m_headphonesAlpha { 0 };
    std::optional<GestureProgram> m_program;
    std::vector<GestureProgram> m_queue;
    double m_gestureGap { 0 };
    double m_programT { 0 };
    bool m_sparkled { false };
    const std::shared_ptr<kit::Layer> m_handGroup;
    kit::Color m_armSkin { kit::Color::white() };
    HandShape m_currentHand { HandShape::koza };
    double m_peekX { 0 };
    double m_peekTilt { 0 };
    double m_lastLidScale { -1 };
    kit::Point m_lastPupilOffset { std::numeric_limits<double>::infinity(), 0 };
    double m_lastBrowShift { std::numeric_limits<double>::infinity() };
    double m_lastMoodSad { std::numeric_limits<double>::infinity() };
    bool m_chestHidden { false };
    bool m_armInFront { false };
};

} // namespace vidar
