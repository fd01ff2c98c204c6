// The rest of a rig: the raised arm and its hand, the chest icon and the accessories (earrings,
// blush or freckles, tattoo, glasses, facial hair, headphones).

#include "kit/Layer.h"
#include "kit/ShapeLayer.h"
#include "rig/KawaiiRig.h"
#include "rig/RigDrawing.h"
#include "rig/RigPaths.h"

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

const Color kGold = Color::fromHex(0xF2C879);
const Color kInk = Color::fromHex(0x2A2A34);

// Turns about the z axis, within the plane of the drawing, by an angle in radians. Since y grows
// upward here, a positive angle tips an upright finger to the left and a negative one to the
// right.
Transform3D rotation(double angle)
{
    return Transform3D::makeRotation(angle, 0, 0, 1);
}

Path circle(Point center, double radius)
{
    return Path::ellipse({ center.x - radius, center.y - radius, 2 * radius, 2 * radius });
}

} // namespace

// Rebuilds the arm in new colours and keeps the hand shape it had. The skin is stored before
// anything is drawn because buildHand() reads it from m_armSkin and takes no colour of its own.
void KawaiiRig::buildArm(Color skin, Color hoodie)
{
    m_armSkin = skin;

    // Anchored at the shoulder end; parked below the root's bottom edge until a gesture raises it.
    m_armGroup->removeAllSublayers();
    // The bounds start at x = -12, so an anchor at half of the 24-point width falls on the arm's
    // own (0, 0). The position then puts that shoulder point at (64, 12) in the root.
    m_armGroup->setBounds({ -12, 0, 24, 46 });
    m_armGroup->setAnchorPoint({ 0.5, 0 });
    m_armGroup->setPosition({ 64, 12 });
    // Lowers the 46-point-high box until its top meets the root's bottom edge: 12 - 58 + 46 = 0. A
    // taller arm needs a larger shift to stay wholly below it.
    m_armGroup->setTransform(Transform3D::makeTranslation(0, -58, 0));
    m_rootLayer->addSublayer(m_armGroup);

    // The sleeve ends at y = 24 and the palm starts at y = 20, so they overlap by 4 points and no
    // gap opens at the wrist. The radius is half the width, which makes both ends fully round.
    auto sleeve = rigShape(Path::roundedRect({ -4.8, 0, 9.6, 24 }, 4.8), hoodie);
    sleeve->setName("sleeve");
    styled(*sleeve, 2.2);
    m_armGroup->addSublayer(sleeve);

    // Without bounds, the hand's layers are placed in arm coordinates: the palm on top of the
    // sleeve, fingers up.
    m_armGroup->addSublayer(m_handGroup);
    buildHand(m_currentHand);
}

// Refills the hand group in place, so a pose can change without rebuilding the arm; attaching the
// group is left to buildArm(). The shape is remembered so that the next buildArm() draws the same
// hand. Later layers cover earlier ones, so the order of the calls within a case matters.
void KawaiiRig::buildHand(HandShape shape)
{
    m_currentHand = shape;
    m_handGroup->removeAllSublayers();
    m_handGroup->setShadowColor(Color::black());
    m_handGroup->setShadowOpacity(0.25);
    m_handGroup->setShadowRadius(1.5);
    m_handGroup->setShadowOffset({ 0, -1 });

    Color knuckle = m_armSkin.shaded(0.9);
    auto add = [&](std::shared_ptr<kit::ShapeLayer> layer, const char* name, double outline) {
        layer->setName(name);
        styled(*layer, outline);
        m_handGroup->addSublayer(layer);
    };
    // A finger standing on its base at (x, 30.5), turned by a.
    auto finger = [&](double length, double x, double a) {
        // Anchoring at the middle of the bottom edge makes a turn swing the tip while the base
        // stays put. The base lies 3 points below the palm's top edge (20 + 13.5 = 33.5), so a
        // tilted finger still joins the palm.
        auto layer = rigBoxedShape(3.8, length, Path::roundedRect({ 0, 0, 3.8, length }, 1.9), m_armSkin);
        layer->setAnchorPoint({ 0.5, 0 });
        layer->setPosition({ x, 30.5 });
        layer->setTransform(rotation(a));
        add(layer, "finger", 1.8);
    };
    // A pill w x h centred on a point and turned.
    auto thumb = [&](double w, double h, Point at, double a) {
        auto layer = rigBoxedShape(w, h, Path::roundedRect({ 0, 0, w, h }, h / 2), m_armSkin);
        layer->setPosition(at);
        layer->setTransform(rotation(a));
        add(layer, "thumb", 1.8);
    };
    auto folded = [&](Rect rect) { add(rigShape(Path::ellipse(rect), knuckle), "folded", 1.4); };
    auto palm = [&] { add(rigShape(Path::roundedRect({ -6, 20, 12, 13.5 }, 5), m_armSkin), "palm", 2.2); };
    auto thumbAcross = [&] { thumb(10, 4.8, { -0.4, 24.6 }, -0.5); };

    switch (shape) {
    case HandShape::fist:
        // The fist has a larger palm of its own, reaching y = 35.5 instead of 33.5. The outer
        // knuckles run from 33.4 to 36.6 and so stick out above it; the thumb comes last to lie
        // over the palm.
        add(rigShape(Path::roundedRect({ -7, 20, 14, 15.5 }, 6.5), m_armSkin), "palm", 2.2);
        for (Rect rect :
            { Rect { -5.8, 33.4, 3.2, 3.2 }, Rect { -1.8, 33.8, 3.2, 3.2 }, Rect { 2.2, 33.4, 3.2, 3.2 } })
            add(rigShape(Path::ellipse(rect), knuckle), "knuckle", 1.4);
        thumb(11, 5.2, { -0.4, 23.2 }, -0.35);
        break;
    case HandShape::koza:
        palm();
        thumbAcross();
        finger(11.5, -3.6, 0.16);
        finger(11.5, 3.6, -0.16);
        folded({ -3.4, 28.4, 4, 4 });
        folded({ 0, 28.4, 4, 4 });
        break;
    case HandShape::open:
        palm();
        // The angles shrink towards the middle and change sign there, so the fingers fan out: the
        // first tip lands near x = -4.6 - 9.5 * sin(0.2) = -6.5.
        finger(9.5, -4.6, 0.2);
        finger(11.5, -1.6, 0.07);
        finger(12, 1.6, -0.07);
        finger(10, 4.6, -0.2);
        thumb(9, 4.4, { -7.2, 26.5 }, 0.7);
        break;
    case HandShape::peace:
        palm();
        thumbAcross();
        finger(12, -2.4, 0.24);
        finger(12, 2.4, -0.24);
        folded({ -1.4, 28.4, 4, 4 });
        break;
    }
}

// Clears the group before looking at the icon, so that choosing none also removes the previous
// one. Single-colour icons only fill in a path and share the layer made at the end; the smile
// needs several colours, so it adds its own layers and returns early.
void KawaiiRig::buildChestIcon(Preset::ChestIcon icon)
{
    m_chestGroup->removeAllSublayers();
    m_chestGroup->setBounds({ 0, 0, 80, 100 });
    m_chestGroup->setAnchorPoint({ 0, 0 });
    m_chestGroup->setPosition({ 0, 0 });
    m_bodyGroup->addSublayer(m_chestGroup);

    Path path;
    Color color = kGold;
    switch (icon) {
    case Preset::ChestIcon::none:
        return;
    case Preset::ChestIcon::smile:
        buildSmileChest(40, 7.5);
        return;
    case Preset::ChestIcon::heart:
        color = Color::fromHex(0xEF4E5F);
        // Curve calls take the end point first and the control points after it. The outline climbs
        // from the bottom tip up the left side, crosses two half-circles and comes down mirrored
        // about x = 40. With y upward, going clockwise from pi to 0 passes over the top of each
        // lobe.
        path.moveTo({ 40, 2.5 });
        path.addCurveTo({ 34.4, 12 }, { 35.5, 5.5 }, { 33.2, 8.4 });
        path.addArc({ 37.2, 11.6 }, 2.9, pi, 0, kit::ArcDirection::clockwise);
        path.addArc({ 42.8, 11.6 }, 2.9, pi, 0, kit::ArcDirection::clockwise);
        path.addCurveTo({ 40, 2.5 }, { 46.8, 8.4 }, { 44.5, 5.5 });
        path.closeSubpath();
        break;
    case Preset::ChestIcon::star:
        color = Color::fromHex(0xF2C879);
        path = RigPaths::starPath({ 40, 7.5 }, 6.2, 2.8);
        break;
    case Preset::ChestIcon::bolt: {
        color = Color::fromHex(0xF5C24B);
        // The last three points are roughly the first three turned half a circle about (40, 7.5),
        // the centre the smile and the star use too: 41.4 + 38.6 = 80 and 13.5 + 1.5 = 15.
        const Point points[]
            = { { 41.4, 13.5 }, { 36.6, 7.3 }, { 39.6, 7.3 }, { 38.6, 1.5 }, { 43.6, 7.9 }, { 40.6, 7.9 } };
        path = Path::polygon(points);
        break;
    }
    case Preset::ChestIcon::note:
        color = Color::fromHex(0xE7E2D6);
        path.addEllipse({ 36, 2.5, 4.6, 3.6 });
        // The stem starts at x = 39.9, inside the note head, whose right edge is at 40.6, so the
        // two parts join.
        path.addRoundedRect({ 39.9, 4.1, 1.6, 9 }, 0.8);
        path.moveTo({ 41.4, 13.1 });
        path.addQuadCurveTo({ 44.4, 9.1 }, { 44.6, 12.3 });
        path.addLineTo({ 41.4, 10.1 });
        path.closeSubpath();
        break;
    case Preset::ChestIcon::paw:
        color = Color::fromHex(0xF2A4B0);
        path.addEllipse({ 36.4, 3.3, 7.2, 6.2 });
        // Lower-left corners, not centres: adding half of 2.7 puts the toes at x = 36.6, 38.9,
        // 41.1 and 43.4, mirrored about 40.
        for (Point corner :
            { Point { 35.25, 8.75 }, Point { 37.55, 10.55 }, Point { 39.75, 10.55 }, Point { 42.05, 8.75 } })
            path.addEllipse({ corner.x, corner.y, 2.7, 2.7 });
        break;
    }
    auto layer = rigShape(path, color);
    layer->setName("chestIcon");
    styled(*layer, 1.6);
    m_chestGroup->addSublayer(layer);
}

void KawaiiRig::buildSmileChest(double cx, double cy)
{
    auto face = rigShape(Path::ellipse({ cx - 6, cy - 6, 12, 12 }), Color::fromHex(0xF2C879));
    face->setName("smileFace");
    styled(*face, 1.6);
    m_chestGroup->addSublayer(face);
    // Left edges again: at 1.8 wide, the eyes span 1.5 to 3.3 points on either side of cx.
    for (double x : { cx - 3.3, cx + 1.5 }) {
        auto eye = rigShape(Path::ellipse({ x, cy + 1.2, 1.8, 1.8 }), kInk);
        eye->setName("smileEye");
        m_chestGroup->addSublayer(eye);
    }
    Path curve;
    curve.moveTo({ cx - 3, cy - 1.4 });
    // A quadratic curve with level ends reaches only halfway to its control point. For cy = 7.5
    // the mouth's ends are at 6.1 and the control at 3.1, so its lowest point is 4.6.
    curve.addQuadCurveTo({ cx + 3, cy - 1.4 }, { cx, cy - 4.4 });
    auto smile = rigShape(curve, std::nullopt);
    smile->setName("smile");
    smile->setStrokeColor(kInk);
    smile->setLineWidth(1.3);
    smile->setLineCap(kit::LineCap::round);
    m_chestGroup->addSublayer(smile);
}

// Adds to the head group without clearing it, as the blush, tattoo, glasses and facial hair
// builders do. The head group must therefore be emptied before a rebuild, or the old pieces stay
// beside the new ones.
void KawaiiRig::buildEarrings(Preset::Earring earring)
{
    switch (earring) {
    case Preset::Earring::none:
        return;
    case Preset::Earring::hoops:
        // Two interlinked rings hanging from the left ear.
        for (auto [center, radius] : { std::pair { Point { 11 + earInset(), 51 }, 2.6 },
                 std::pair { Point { 14 + earInset(), 48 }, 2.0 } }) {
            // The rings cross because their centres are about 4.24 points apart, less than the sum
            // of the radii, 4.6. Moving or shrinking one can unlink them.
            auto ring = rigShape(circle(center, radius), std::nullopt);
            ring->setName("hoop");
            ring->setStrokeColor(kGold);
            ring->setLineWidth(m_style == Style::kawaii ? 1.6 : 2.0);
            m_headGroup->addSublayer(ring);
        }
        return;
    case Preset::Earring::stud:
        // The inset is added on the left and subtracted on the right, so both studs move towards
        // the middle: an inset of 3 gives 15.5 and 64.5, still mirrored about x = 40.
        for (double x : { 12.5 + earInset(), 67.5 - earInset() }) {
            auto stud = rigShape(Path::ellipse({ x - 1.9, 53.5, 3.8, 3.8 }), kGold);
            stud->setName("stud");
            styled(*stud, 1.2);
            m_headGroup->addSublayer(stud);
        }
        return;
    }
}

// The style check stands before the switch, so the sticker style gets no freckles either.
void KawaiiRig::buildBlush(Preset::Blush blush, Color skin)
{
    // The sticker style's cheeks are never painted.
    if (m_style == Style::sticker)
        return;
    switch (blush) {
    case Preset::Blush::none:
        return;
    case Preset::Blush::soft:
        // Left edges of 9-point ovals, so the cheeks centre on 19.5 and 60.5, equally far from x =
        // 40. Changing the width means moving both edges to keep that balance.
        for (double x : { 15.0, 56.0 }) {
            auto cheek = rigShape(Path::ellipse({ x, 48.5, 9, 4.6 }), Color::fromHex(0xF2A4B0, 0.75));
            cheek->setName("blush");
            m_headGroup->addSublayer(cheek);
        }
        return;
    case Preset::Blush::warm:
        for (double x : { 14.5, 54.5 }) {
            auto cheek = rigShape(Path::ellipse({ x, 47.6, 11, 6.2 }), Color::fromHex(0xF6906E, 0.7));
            cheek->setName("blush");
            m_headGroup->addSublayer(cheek);
        }
        return;
    case Preset::Blush::freckles: {
        // Lower-left corners of 1.4-point dots: six for one cheek, six mirrored for the other,
        // then two near the middle. The first centre, 32.3 + 0.7 = 33, pairs with 46.3 + 0.7 = 47.
        const Point corners[] = { { 32.3, 51.3 }, { 29.8, 49.3 }, { 35.3, 48.9 }, { 27.8, 47.3 },
            { 32.8, 46.9 }, { 30.3, 45.3 }, { 46.3, 51.3 }, { 48.8, 49.3 }, { 43.3, 48.9 }, { 50.8, 47.3 },
            { 45.8, 46.9 }, { 48.3, 45.3 }, { 37.9, 49.9 }, { 40.7, 49.9 } };
        Path dots;
        for (Point corner : corners)
            dots.addEllipse({ corner.x, corner.y, 1.4, 1.4 });
        auto freckles = rigShape(dots, skin.shaded(0.66).withAlpha(0.85));
        freckles->setName("freckles");
        m_headGroup->addSublayer(freckles);
        return;
    }
    }
}

void KawaiiRig::buildTattoo(Preset::Tattoo tattoo)
{
    Path path;
    switch (tattoo) {
    case Preset::Tattoo::none:
        return;
    case Preset::Tattoo::cross:
        // Both bars centre on (61, 49), so they must move together. In the sticker style the shift
        // after the switch takes that centre to (54, 48).
        path.addRoundedRect({ 60.1, 46.4, 1.8, 5.2 }, 0.9);
        path.addRoundedRect({ 58.4, 48.1, 5.2, 1.8 }, 0.9);
        break;
    case Preset::Tattoo::underEye:
        path = RigPaths::starPath({ 52, 50 }, 2.7, 1.15);
        break;
    case Preset::Tattoo::teardrop:
        path.moveTo({ 52, 47.4 });
        path.addQuadCurveTo({ 53.7, 50.2 }, { 53.7, 48.4 });
        path.addArc({ 52, 50.2 }, 1.7, 0, pi, kit::ArcDirection::counterClockwise);
        path.addQuadCurveTo({ 52, 47.4 }, { 50.3, 48.4 });
        path.closeSubpath();
        break;
    case Preset::Tattoo::dots:
        for (Point corner : { Point { 58.4, 50.2 }, Point { 60.6, 47.8 }, Point { 58, 46 } })
            path.addEllipse({ corner.x, corner.y, 2, 2 });
        break;
    }
    // The cheek marks sit out near the round face's edge; the sticker face's right cheek lies
    // about 7 points further in, so there they move in with it and stay on the face.
    if (m_style == Style::sticker && (tattoo == Preset::Tattoo::cross || tattoo == Preset::Tattoo::dots))
        path = path.transformed(kit::AffineTransform::makeTranslation(-7, -1));
    auto layer = rigShape(path, Color::fromHex(m_style == Style::kawaii ? 0xB49DF0 : 0x7C4DD6));
    layer->setName("tattoo");
    m_headGroup->addSublayer(layer);
}

void KawaiiRig::buildGlasses(bool round)
{
    // The lenses centre on 28 and 52, so the radius also decides the gap between them: 11 leaves 2
    // points for the bridge, 39 to 41, and 9 leaves 6, 37 to 43. A radius of 12 would make them
    // touch.
    double r = m_style == Style::sticker ? 9 : 11;
    Path path;
    for (double x : { 28.0, 52.0 }) {
        if (round)
            path.addEllipse({ x - r, 60 - r, 2 * r, 2 * r });
        else
            path.addRoundedRect({ x - r, 60 - 0.85 * r, 2 * r, 1.7 * r }, 3.5);
    }
    // Each moveTo starts a separate piece, so the bridge and the two side arms are not joined by
    // stray lines. The arms end at fixed points, x = 16 and 64, and grow longer as the lenses
    // shrink.
    path.moveTo({ 28 + r, 60 });
    path.addLineTo({ 52 - r, 60 });
    path.moveTo({ 28 - r, 60 });
    path.addLineTo({ 16, 61 });
    path.moveTo({ 52 + r, 60 });
    path.addLineTo({ 64, 61 });

    auto glasses = rigShape(path, std::nullopt);
    glasses->setName("glasses");
    glasses->setStrokeColor(Color::fromHex(m_style == Style::kawaii ? 0x35353F : 0x0B0B10));
    glasses->setLineWidth(2);
    glasses->setLineJoin(kit::LineJoin::round);
    m_headGroup->addSublayer(glasses);
}

// The jaw matters to the stubble and, outside the sticker style, to the full beard; the other
// shapes have fixed outlines.
void KawaiiRig::buildFacialHair(Preset::FacialHair facialHair, Color color, int64_t jaw)
{
    auto add = [&](Path path, const char* name) {
        auto layer = rigShape(std::move(path), color);
        layer->setName(name);
        styled(*layer, 1.6);
        m_headGroup->addSublayer(layer);
    };
    // Shared with the goatee and the full beard, which call it after adding their own shape so
    // that the mustache lies on top.
    auto mustache = [&] {
        Path path;
        path.moveTo({ 30.4, 49.6 });
        path.addQuadCurveTo({ 40, 51.4 }, { 35, 51.9 });
        path.addQuadCurveTo({ 49.6, 49.6 }, { 45, 51.9 });
        path.addQuadCurveTo({ 40, 48.6 }, { 45, 49.3 });
        path.addQuadCurveTo({ 30.4, 49.6 }, { 35, 49.3 });
        path.closeSubpath();
        add(std::move(path), "mustache");
    };

    switch (facialHair) {
    case Preset::FacialHair::none:
        return;
    case Preset::FacialHair::stubble:
        buildStubble(color, jaw);
        return;
    case Preset::FacialHair::mustache:
        mustache();
        return;
    case Preset::FacialHair::goatee: {
        Path path;
        path.moveTo({ 33.5, 45 });
        path.addQuadCurveTo({ 40, 35.4 }, { 34, 38.5 });
        path.addQuadCurveTo({ 46.5, 45 }, { 46, 38.5 });
        path.addQuadCurveTo({ 40, 43.2 }, { 43.2, 45.4 });
        path.addQuadCurveTo({ 33.5, 45 }, { 36.8, 45.4 });
        path.closeSubpath();
        add(std::move(path), "goatee");
        mustache();
        return;
    }
    case Preset::FacialHair::full:
        // The band follows the lower edge of the face it is drawn on.
        add(m_style == Style::sticker ? RigPaths::stickerBeardPath() : RigPaths::fullBeardPath(jaw), "beard");
        mustache();
        return;
    }
}

void KawaiiRig::buildStubble(Color color, int64_t jaw)
{
    // An initializer_list only refers to its numbers. They live as long as the local rows array
    // here, so a Row must not be copied out of this function.
    struct Row {
        double y;
        std::initializer_list<double> xs;
    };
    const Row rows[] = {
        { 52.5, { 30, 34, 46, 50 } },
        { 49, { 28, 32, 36, 44, 48, 52 } },
        { 45.5, { 26, 30, 34, 40, 46, 50, 54 } },
        { 42, { 28, 32, 36, 40, 44, 48, 52 } },
        { 38.5, { 32, 36, 40, 44, 48 } },
    };
    double n = RigPaths::jawExponent(jaw);
    Path dots;
    // Only dots that lie inside the face, 1.2 points in from its edge.
    for (const auto& row : rows) {
        // A dot's radius is 0.85, so the 1.2-point margin keeps its side at least 0.35 inside the
        // edge at that height. If the half width were 9, the limit would be 7.8: x = 32, 8 from
        // the middle, is dropped and 36 is kept.
        double usable = RigPaths::faceHalfWidth(row.y, n) - 1.2;
        for (double x : row.xs) {
            if (std::abs(x - 40) < usable)
                dots.addEllipse({ x - 0.85, row.y - 0.85, 1.7, 1.7 });
        }
    }
    auto stubble = rigShape(dots, color.withAlpha(0.55));
    stubble->setName("stubble");
    m_headGroup->addSublayer(stubble);
}

void KawaiiRig::buildHeadphones()
{
    m_headphonesGroup->removeAllSublayers();

    Path arc;
    // Starting and ending 18 degrees above the horizontal puts the band's ends at x = 40 ± 27.1,
    // close to the cups' middles at 13 and 67.
    arc.addArc({ 40, 61 }, 28.5, 0.1 * pi, 0.9 * pi, kit::ArcDirection::counterClockwise);
    if (earInset() != 0) {
        // Over a narrower face the band narrows too, so that its ends still meet the cups.
        double squeeze = (40 - 13 - earInset()) / (40 - 13);
        arc = arc.transformed(
            kit::AffineTransform::makeTranslation(40, 0).scaled(squeeze, 1).translated(-40, 0));
    }
    auto band = rigShape(arc, std::nullopt);
    band->setName("headphoneBand");
    band->setStrokeColor(kInk);
    band->setLineWidth(3);
    band->setLineCap(kit::LineCap::round);
    m_headphonesGroup->addSublayer(band);

    // Added after the band so that the cups cover it wherever they overlap.
    for (double x : { 9.0 + earInset(), 63.0 - earInset() }) {
        auto cup = rigShape(Path::roundedRect({ x, 53, 8, 14 }, 4), kInk);
        cup->setName("headphoneCup");
        styled(*cup, 1.6);
        m_headphonesGroup->addSublayer(cup);
    }

    // Faded in and out by the step; a rebuild restores the current opacity.
    m_headphonesGroup->setOpacity(0);
    m_headGroup->addSublayer(m_headphonesGroup);
}

} // namespace vidar
