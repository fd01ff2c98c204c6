/*
 * Builds the card's layer tree once and then drives its motion. Most setters and the pointer code
 * only store targets; advance() eases the current values towards them and writes a single
 * container transform, so hover, press, punch, drag and ride combine and do not overwrite one
 * another. The golden glow runs on the same clock, m_time, while the bloom and the dawn of the new
 * glow are layer animations. A hosted head goes into the container and moves with it; a hosted
 * view is a subview of the card itself.
 */
#include "cards/CardView.h"

#include "core/MainQueue.h"
#include "kit/Animation.h"
#include "kit/GradientLayer.h"
#include "kit/Layer.h"
#include "kit/Path.h"
#include "kit/ShapeLayer.h"
#include "kit/TextLayer.h"
#include "kit/Transaction.h"
#include "kit/Window.h"
#include "model/Tokens.h"
#include "rig/HeadPuppet.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vidar {

namespace {

constexpr kit::Rect kBounds { 0, 0, Tokens::Card::size.width, Tokens::Card::size.height };
constexpr double kRadius = Tokens::Card::cornerRadius;
// How far the halos reach beyond the card on every side.
constexpr double kHaloPad = 27;

// A plain layer placed by its lower-left corner, so that setFrame() reads as the frame.
std::shared_ptr<kit::Layer> cornerLayer(const char* name, const kit::Rect& frame)
{
    auto layer = kit::Layer::create();
    layer->setName(name);
    layer->setAnchorPoint({ 0, 0 });
    layer->setFrame(frame);
    return layer;
}

} // namespace

std::shared_ptr<CardView> CardView::create(double phase)
{
    std::shared_ptr<CardView> card(new CardView(phase));
    return card;
}

// The clock starts at `phase`, so cards given different phases breathe out of step.
CardView::CardView(double phase)
    : View(kBounds)
    , m_containerLayer(kit::Layer::create())
    , m_botPill(kit::Layer::create())
    , m_botLabel(kit::TextLayer::create())
    , m_time(phase)
    , m_dimLayer(kit::Layer::create())
{
    build();
}

CardView::~CardView()
{
    // The pending work would find the card gone anyway; cancelling spares the queue a pointless
    // call.
    cancelLongPress();
}

double CardView::backingScale() const
{
    return window() ? window()->backingScaleFactor() : 2;
}

// Layers are added from the bottom up: shadows, surface, outline, veil, then pill and dot. Later
// code depends on this order, as the halos go in right beneath the surface.
void CardView::build()
{
    kit::Transaction transaction;
    kit::Transaction::setDisableActions(true);
    // Halos, chips and the note reach beyond the card.
    layer()->setMasksToBounds(false);
    layer()->setZPosition(0);

    // Everything that moves with the card scales and turns about its bottom centre, so it swells
    // upwards from where it stands.
    m_containerLayer->setName("card.container");
    m_containerLayer->setBounds(kBounds);
    m_containerLayer->setAnchorPoint({ 0.5, 0 });
    m_containerLayer->setPosition({ kBounds.width() / 2, 0 });
    layer()->addSublayer(m_containerLayer);

    const kit::Path outline = kit::Path::roundedRect(kBounds, kRadius);
    auto farShadow = cornerLayer("card.farShadow", kBounds);
    farShadow->setShadowPath(outline);
    farShadow->setShadowColor(kit::Color::black());
    farShadow->setShadowOpacity(Tokens::Shadow::far.opacity);
    farShadow->setShadowOffset(Tokens::Shadow::far.offset);
    farShadow->setShadowRadius(Tokens::Shadow::far.radius);
    m_containerLayer->addSublayer(farShadow);

    auto nearShadow = cornerLayer("card.nearShadow", kBounds);
    nearShadow->setShadowPath(outline);
    nearShadow->setShadowColor(kit::Color::black());
    nearShadow->setShadowOpacity(Tokens::Shadow::near.opacity);
    nearShadow->setShadowOffset(Tokens::Shadow::near.offset);
    nearShadow->setShadowRadius(Tokens::Shadow::near.radius);
    m_containerLayer->addSublayer(nearShadow);

    m_surfaceLayer = kit::GradientLayer::create();
    m_surfaceLayer->setName("card.surface");
    m_surfaceLayer->setAnchorPoint({ 0, 0 });
    m_surfaceLayer->setFrame(kBounds);
    m_surfaceLayer->setColors({ Tokens::Card::gradientTop(), Tokens::Card::gradientBottom() });
    m_surfaceLayer->setStartPoint({ 0.5, 1 });
    m_surfaceLayer->setEndPoint({ 0.5, 0 });
    m_surfaceLayer->setCornerRadius(kRadius);
    m_surfaceLayer->setCornerCurve(kit::CornerCurve::continuous);
    m_surfaceLayer->setMasksToBounds(true);
    m_surfaceLayer->setBorderWidth(Tokens::Card::frameWidth);
    m_surfaceLayer->setBorderColor(Tokens::Card::frame());
    m_containerLayer->addSublayer(m_surfaceLayer);

    // A faint light along the top edge.
    auto sheen = kit::GradientLayer::create();
    sheen->setName("card.sheen");
    sheen->setAnchorPoint({ 0, 0 });
    sheen->setFrame({ 0, kBounds.height() - 18, kBounds.width(), 18 });
    sheen->setColors({ kit::Color::white(0.08), kit::Color::white(0) });
    sheen->setStartPoint({ 0.5, 1 });
    sheen->setEndPoint({ 0.5, 0 });
    // As a child of the clipping surface, the sheen is cut to the rounded corners without a mask
    // of its own.
    m_surfaceLayer->addSublayer(sheen);

    auto hairline = kit::ShapeLayer::create();
    hairline->setName("card.hairline");
    hairline->setAnchorPoint({ 0, 0 });
    hairline->setFrame(kBounds);
    hairline->setPath(kit::Path::roundedRect(kBounds.insetBy(-0.5, -0.5), kRadius + 0.5));
    hairline->setFillColor(std::nullopt);
    hairline->setStrokeColor(Tokens::Card::hairline());
    hairline->setLineWidth(1);
    m_containerLayer->addSublayer(hairline);

    m_dimLayer->setName("card.dim");
    m_dimLayer->setAnchorPoint({ 0, 0 });
    m_dimLayer->setFrame(kBounds);
    m_dimLayer->setCornerRadius(kRadius);
    m_dimLayer->setCornerCurve(kit::CornerCurve::continuous);
    m_containerLayer->addSublayer(m_dimLayer);

    m_botPill->setName("card.botPill");
    m_botPill->setAnchorPoint({ 0, 0 });
    m_botPill->setFrame({ 8, 8, 26, 14 });
    m_botPill->setCornerRadius(7);
    m_botPill->setCornerCurve(kit::CornerCurve::continuous);
    m_botPill->setBackgroundColor(kit::Color::fromRGB255(16, 16, 20, 0.82));
    m_botPill->setBorderColor(kit::Color::white(0.12));
    m_botPill->setBorderWidth(1);
    m_botPill->setHidden(true);
    // Keeps the pill above siblings with a lower z position, even when they are added to the
    // container later.
    m_botPill->setZPosition(40);
    // With these actions off, changes to the pill, such as setBot() showing it, take effect at
    // once and do not animate.
    m_botPill->disableAction(kit::LayerKey::position);
    m_botPill->disableAction(kit::LayerKey::bounds);
    m_botPill->disableAction(kit::LayerKey::hidden);
    m_containerLayer->addSublayer(m_botPill);

    m_botLabel->setName("card.botLabel");
    m_botLabel->setAnchorPoint({ 0, 0 });
    // The 11-point line sits 1.5 points from the top and bottom of the 14-point pill.
    m_botLabel->setFrame({ 0, 1.5, 26, 11 });
    m_botLabel->setString("бот");
    m_botLabel->setFont(kit::Font::system(8, kit::FontWeight::semibold));
    m_botLabel->setForegroundColor(kit::Color::white(0.75));
    m_botLabel->setAlignment(kit::TextAlignment::center);
    // A card is made before it joins a window: its text is drawn for a 2x screen until then.
    m_botLabel->setContentsScale(backingScale());
    m_botPill->addSublayer(m_botLabel);

    const auto& dot = m_availabilityDot.layer();
    dot->setAnchorPoint({ 0, 0 });
    // A 7-point dot, 8 points in from the right edge and 14 down from the top.
    dot->setFrame({ kBounds.width() - 8 - 7, kBounds.height() - 14 - 7, 7, 7 });
    m_containerLayer->addSublayer(dot);
}

// Swaps the head shown in the card. Only the puppet's root layer is remembered, so the old head
// can be detached without its puppet, and the puppet itself stays with the caller.
void CardView::host(HeadPuppet& puppet)
{
    kit::Transaction transaction;
    kit::Transaction::setDisableActions(true);
    if (m_hostedRigLayer)
        m_hostedRigLayer->removeFromSuperlayer();
    puppet.setSceneMirrored(false);
    const auto& root = puppet.rootLayer();
    root->setFrame(kBounds.insetBy(6, 6));
    m_containerLayer->addSublayer(root);
    m_hostedRigLayer = root;
    // Added again, the veil moves above the new head, so a dimmed card stays dimmed.
    m_containerLayer->addSublayer(m_dimLayer);
}

// Hosting the same view again only resets its frame. Heads and views are tracked separately, so
// neither overload removes what the other has hosted.
void CardView::host(std::shared_ptr<kit::View> view)
{
    if (m_hostedView && m_hostedView != view)
        m_hostedView->removeFromSuperview();
    view->setFrame(kBounds.insetBy(6, 6));
    addSubview(view);
    m_hostedView = std::move(view);
}

void CardView::setAvailabilityDot(std::optional<kit::Color> color, Animate animated)
{
    m_availabilityDot.set(std::move(color), animated);
}

void CardView::setBot(bool bot)
{
    m_botPill->setHidden(!bot);
}

void CardView::setDim(double dim)
{
    // Only the target changes; advance() brings the veil there gradually.
    m_dimTarget = dim;
}

void CardView::setSurfaceBorder(const kit::Color& color)
{
    if (m_surfaceLayer)
        m_surfaceLayer->setBorderColor(color);
}

// A call that does not change `engaged` returns before looking at `lift`, so the lift is decided
// at the moment of engaging.
void CardView::setProfileEngaged(bool engaged, bool lift)
{
    if (engaged == m_profileEngaged)
        return;
    m_profileLiftTarget = engaged && lift ? 1 : 0;
    {
        // The inner block limits the 0.16 s duration to the border colour; the z position below is
        // set outside it.
        kit::Transaction transaction;
        kit::Transaction::setAnimationDuration(0.16);
        setSurfaceBorder(engaged ? kit::Color::white() : Tokens::Card::frame());
    }
    m_profileEngaged = engaged;
    // An engaged card stands above hovered ones, which use 100. While engaged, advance() leaves
    // the z position alone but goes on recording the lifted state, so letting go can restore the
    // right value.
    if (engaged)
        layer()->setZPosition(228);
    else
        layer()->setZPosition(m_lastZLifted ? 100 : 0);
}

// Beneath the surface, only the part of a halo that reaches past the face is seen. If the surface
// is not in the container, the halo goes to the very bottom.
void CardView::insertBelowSurface(const std::shared_ptr<kit::Layer>& halo)
{
    if (m_surfaceLayer && m_surfaceLayer->superlayer() == m_containerLayer.get())
        m_containerLayer->insertSublayerBelow(halo, m_surfaceLayer.get());
    else
        m_containerLayer->insertSublayer(halo, 0);
}

std::shared_ptr<kit::Layer> CardView::makeHaloLayer(std::shared_ptr<const kit::Image> image) const
{
    auto halo = kit::Layer::create();
    halo->setAnchorPoint({ 0, 0 });
    // The frame must reach out by the same pad the image was drawn with, or the glowing outline
    // would not match the card's edge. Both callers pass kHaloPad for the image.
    halo->setFrame(kBounds.insetBy(-kHaloPad, -kHaloPad));
    halo->setContents(std::move(image));
    halo->setContentsScale(backingScale());
    // Starts invisible; the golden halo is raised by stepGolden() and the new glow by its dawn
    // animation.
    halo->setOpacity(0);
    return halo;
}

void CardView::beginGoldenWindow()
{
    // Measured on the card's own clock, so the window runs down only while advance() is being
    // called.
    m_goldenEndsAt = m_time + Tokens::Glow::goldenWindow;
    // A repeat only extends the window, and turns a fade-out back up.
    if (m_goldenLayer)
        return;
    kit::Transaction transaction;
    kit::Transaction::setDisableActions(true);
    m_goldenLayer = makeHaloLayer(goldenHaloImage(kHaloPad, backingScale()));
    m_goldenLayer->setName("card.golden");
    insertBelowSurface(m_goldenLayer);
}

// Switching on twice keeps the halo already there without repeating the dawn; switching off
// removes it at once, with no fade.
void CardView::setNewGlow(bool on)
{
    if (!on) {
        if (m_newGlowLayer) {
            m_newGlowLayer->removeFromSuperlayer();
            m_newGlowLayer.reset();
        }
        return;
    }
    if (m_newGlowLayer)
        return;
    kit::Transaction transaction;
    kit::Transaction::setDisableActions(true);
    m_newGlowLayer = makeHaloLayer(warmHaloImage(kHaloPad, backingScale()));
    m_newGlowLayer->setName("card.newGlow");
    insertBelowSurface(m_newGlowLayer);
    kit::BasicAnimation dawn(std::string(kit::LayerKey::opacity), 0.0, 0.6, 0.5);
    m_newGlowLayer->addAnimation(dawn, "dawn");
    // Sets the layer's own opacity to the animation's end value, so the glow stays when the
    // animation is removed.
    m_newGlowLayer->setOpacity(0.6);
}

// Plays one flash of a ring along the card's outline. Each call makes its own ring, so overlapping
// blooms do not disturb each other, and the completion removes the ring it was made for.
void CardView::bloom()
{
    auto ring = kit::ShapeLayer::create();
    ring->setName("card.bloom");
    ring->setAnchorPoint({ 0, 0 });
    ring->setFrame(kBounds);
    ring->setPath(kit::Path::roundedRect(kBounds, kRadius));
    ring->setFillColor(std::nullopt);
    const kit::Color warmWhite = kit::Color::fromRGB255(255, 243, 224);
    ring->setStrokeColor(warmWhite);
    ring->setLineWidth(2);
    ring->setShadowColor(warmWhite);
    ring->setShadowOpacity(1);
    ring->setShadowRadius(6);
    ring->setShadowOffset({ 0, 0 });
    ring->setOpacity(0);
    m_containerLayer->addSublayer(ring);

    kit::Transaction transaction;
    std::weak_ptr<kit::Layer> weakRing = ring;
    kit::Transaction::setCompletion([weakRing] {
        if (auto ring = weakRing.lock())
            ring->removeFromSuperlayer();
    });
    // Peaks at 0.19 * 0.62, about 0.12 s, then fades for the remaining half second. The ring's own
    // opacity is 0, so it stays unseen between the end of the flash and its removal.
    kit::KeyframeAnimation flash(
        std::string(kit::LayerKey::opacity), { 0.0, 0.9, 0.0 }, { 0, 0.19, 1 }, 0.62);
    ring->addAnimation(flash, "bloom");
}

void CardView::punch()
{
    // Rewinds the pulse that advance() plays, so a punch during another one starts over.
    m_punchT = 0;
}

void CardView::ride(double to, double duration)
{
    // Written as a negation so that a NaN duration also lands here, along with zero and negative
    // ones; none of them may reach the division in advance().
    if (!(duration > 0)) {
        // Nothing to ease over: the card is there at once.
        m_rideSpec.reset();
        m_rideT = 0;
        m_slide = to;
        m_slideTarget = to;
        return;
    }
    // Starts from the current offset, so a ride that interrupts another continues from where the
    // card is.
    m_rideSpec = RideSpec { .from = m_slide, .to = to, .duration = duration };
    m_rideT = 0;
}

// Hands the current offset to the caller and zeroes it, ending any ride. The transform on screen
// still holds the old offset until the next advance().
double CardView::takeSlide()
{
    const double taken = m_slide;
    m_slide = 0;
    m_slideTarget = 0;
    m_rideSpec.reset();
    return taken;
}

// Needs m_goldenLayer to be set, and may release it. m_goldenDawn climbs or falls linearly between
// 0 and 1 and scales both the halo and the border tint; during the fade-out the pulse stands still
// where it was.
void CardView::stepGolden(double dt)
{
    if (m_time >= m_goldenEndsAt) {
        m_goldenDawn = std::max(m_goldenDawn - dt / Tokens::Glow::goldenFadeOut, 0.0);
    } else {
        m_goldenDawn = std::min(m_goldenDawn + dt / Tokens::Glow::goldenDawn, 1.0);
        m_goldenSine = (std::sin(2 * std::numbers::pi * m_time / Tokens::Glow::goldenPeriod) + 1) / 2;
    }
    // Between 0.3 and 0.55 of the fade, as the pulse swings.
    m_goldenLayer->setOpacity(static_cast<float>(m_goldenDawn * (0.3 + 0.25 * m_goldenSine)));
    // At full dawn the border swings between 75 % and 100 % gold.
    setSurfaceBorder(
        Tokens::Card::frame().blended(m_goldenDawn * (0.75 + 0.25 * m_goldenSine), Tokens::Glow::golden()));
    // The halo goes only once it has fully faded. Until then beginGoldenWindow() finds the layer
    // still there and raises it again from its current strength.
    if (m_goldenDawn <= 0 && m_time >= m_goldenEndsAt) {
        m_goldenLayer->removeFromSuperlayer();
        m_goldenLayer.reset();
        m_goldenSine = 0.5;
        setSurfaceBorder(Tokens::Card::frame());
    }
}

// Moves the card on by `dt`. Eased values come first, then the scale made from them, then the
// layers that depend on that scale.
void CardView::advance(double dt)
{
    m_time += dt;
    // The share of the remaining gap closed in this step: about a sixth at 1/60 s. The cap at 1
    // makes a step of 0.1 s or longer land on the target without overshooting.
    const double k = std::min(10 * dt, 1.0);
    m_hover += k * (m_hoverTarget - m_hover);

    if (m_rideSpec) {
        m_rideT += dt;
        const double u = m_rideT / m_rideSpec->duration;
        double eased = 1;
        // Cubic ease in and out, with both halves meeting at 0.5: a quarter of the way through the
        // ride has covered 0.0625 of the distance, three quarters through 0.9375.
        if (u < 1)
            eased = u < 0.5 ? 4 * u * u * u : 1 - std::pow(2 - 2 * u, 3) / 2;
        m_slide = m_rideSpec->from + (m_rideSpec->to - m_rideSpec->from) * eased;
        if (u >= 1) {
            // Hands over to the plain easing below with the target already reached, so the card
            // does not drift back once the ride is over.
            m_slideTarget = m_rideSpec->to;
            m_rideSpec.reset();
        }
    } else {
        m_slide += k * (m_slideTarget - m_slide);
    }

    // A dragged card leans towards where it is being pulled.
    if (m_isDraggingCard)
        m_tiltTarget = std::clamp((m_slideTarget - m_slide) * 0.0025, -0.06, 0.06);

    m_dragLift += k * (m_dragLiftTarget - m_dragLift);
    m_profileLift += k * (m_profileLiftTarget - m_profileLift);
    // The lean set above reaches its limit of 0.06 when the card trails its target by 24 points
    // (24 * 0.0025). Tilt and press use higher rates than the other values, so they respond
    // sooner.
    m_tilt += std::min(12 * dt, 1.0) * (m_tiltTarget - m_tilt);
    m_press += std::min(16 * dt, 1.0) * (m_pressTarget - m_press);

    double punch = 1;
    if (m_punchT < kPunchDuration) {
        m_punchT += dt;
        // Half a sine wave: the scale rises to 1.04 midway and returns to 1. The cap keeps the
        // last step from running past the end into the negative half.
        punch = 1 + std::sin(std::min(m_punchT / kPunchDuration, 1.0) * std::numbers::pi) * 0.04;
    }
    const double breath = 1
        + std::sin(2 * std::numbers::pi * m_time / Tokens::Motion::breathPeriod)
            * Tokens::Motion::breathAmplitude;
    // Apart from the breath, each factor is 1 when its effect is at rest, so effects can start and
    // end independently. Full hover with full drag lift gives 1.6 * 1.07 = 1.712 before the
    // breath.
    const double s = breath * (1 + 0.6 * m_hover) * (1 - Tokens::Motion::pressScale * m_press) * punch
        * (1 + 0.07 * m_dragLift) * (1 + 0.12 * m_profileLift);
    // Stored before placeChips() is called below, which sizes and places the chips by it.
    m_scale = s;

    kit::Transaction transaction;
    kit::Transaction::setDisableActions(true);

    kit::Transform3D transform = kit::Transform3D::makeTranslation(m_slide, 0, 0).scaled(s, s, 1);
    if (std::abs(m_tilt) > 0.0005)
        transform = transform.rotated(m_tilt, 0, 0, 1);
    m_containerLayer->setTransform(transform);

    if (m_noteWrapper) {
        // The note is outside the container, so it gets the slide and the swollen height by hand
        // and keeps its 6-point gap at any scale.
        m_noteWrapper->setPosition({ kBounds.width() / 2 + m_slide, s * kBounds.height() + 6 });
        if (m_noteDeleteMark) {
            const double target = m_noteHovered ? 1 : 0;
            m_noteMarkAlpha += std::min(14 * dt, 1.0) * (target - m_noteMarkAlpha);
            m_noteDeleteMark->setOpacity(m_noteMarkAlpha);
        }
    }

    placeChips();

    // Eased values approach zero without quite reaching it, so a small threshold decides when the
    // card counts as lowered again.
    const bool lifted = m_hover > 0.02 || m_dragLift > 0.02;
    if (lifted != m_lastZLifted) {
        m_lastZLifted = lifted;
        if (!m_profileEngaged)
            layer()->setZPosition(lifted ? 100 : 0);
    }

    // The veil stops repainting once it is close enough to its target.
    if (std::abs(m_dim - m_dimTarget) > 0.004) {
        // Much slower than the other easings: about a thirtieth of the gap at 1/60 s. A full dim
        // of 1 gives a veil of only 0.3 opacity.
        m_dim += std::min(2 * dt, 1.0) * (m_dimTarget - m_dim);
        m_dimLayer->setBackgroundColor(kit::Color::fromRGB255(10, 12, 30, m_dim * 0.3));
    }

    if (m_goldenLayer)
        stepGolden(dt);
}

} // namespace vidar
