// The head and face of a rig: hair, eyes, brows, mouth and nose.

#include "kit/Animation.h"
#include "kit/Layer.h"
#include "kit/ShapeLayer.h"
#include "kit/Transaction.h"
#include "rig/KawaiiRig.h"
#include "rig/MoodLook.h"
#include "rig/RigDrawing.h"
#include "rig/RigPaths.h"

#include <algorithm>
#include <array>

namespace vidar {

namespace {

using kit::Color;
using kit::Path;
using kit::Point;
using kit::Rect;
using kit::Transform3D;

constexpr Point kLeftEye { 28, 60 };
constexpr Point kRightEye { 52, 60 };

// A proportion level as an index of its three-entry tables: below 0 counts as 0, above 2 as 2.
size_t level(int64_t value)
{
    return static_cast<size_t>(std::clamp<int64_t>(value, 0, 2));
}

// The mouth's curve for a mood: a quadratic curve between its corners at y 46.5, bent down into a
// smile by a positive curve and up into a frown by a negative one.
Path mouthPath(Mood mood)
{
    auto look = MoodLook::of(mood);
    double w = look.mouthHalfWidth;
    Path path;
    path.moveTo({ 40 - w, 46.5 });
    path.addQuadCurveTo({ 40 + w, 46.5 }, { 40, 46.5 - look.mouthCurve });
    return path;
}

} // namespace

void KawaiiRig::buildHair(Preset::HairStyle style, Color color)
{
    Path path;
    switch (style) {
    case Preset::HairStyle::mohawk:
        if (m_style == Style::sticker) {
            path.addRoundedRect({ 22, 72, 36, 12 }, 6);
            // Spikes given by their left base, apex and right base; added right to left so that
            // they wind the same way as the band and merge with it under the non-zero rule.
            const std::array<std::array<Point, 3>, 5> spikes { {
                { { { 21, 80 }, { 26, 92 }, { 31, 80 } } },
                { { { 28, 80 }, { 33, 98 }, { 38, 80 } } },
                { { { 35, 80 }, { 40, 100 }, { 45, 80 } } },
                { { { 42, 80 }, { 47, 98 }, { 52, 80 } } },
                { { { 49, 80 }, { 54, 92 }, { 59, 80 } } },
            } };
            for (const auto& spike : spikes) {
                path.moveTo(spike[2]);
                path.addLineTo(spike[1]);
                path.addLineTo(spike[0]);
                path.closeSubpath();
            }
        } else {
            for (Rect rect : { Rect { 17, 70, 46, 19 }, Rect { 19, 78, 12, 12 }, Rect { 25.5, 82, 14, 14 },
                     Rect { 32.4, 83.9, 15.2, 15.2 }, Rect { 40.5, 82, 14, 14 }, Rect { 49, 78, 12, 12 } })
                path.addEllipse(rect);
        }
        break;
    case Preset::HairStyle::buns:
        path.addEllipse({ 18, 68, 44, 21 });
        path.addEllipse({ 8, 74, 16, 16 });
        path.addEllipse({ 56, 74, 16, 16 });
        break;
    case Preset::HairStyle::beanie:
        path.addRoundedRect({ 16, 74, 48, 19 }, 9.5);
        path.addEllipse({ 36.4, 90, 7.2, 7.2 });
        break;
    case Preset::HairStyle::dreads:
        path.addRoundedRect({ 16, 70, 48, 20 }, 12);
        for (Rect lock : { Rect { 12.4, 40, 5.2, 41 }, Rect { 17.4, 34, 5.2, 45 }, Rect { 57.4, 42, 5.2, 39 },
                 Rect { 62.4, 36, 5.2, 43 } })
            path.addRoundedRect(lock, 2.6);
        break;
    case Preset::HairStyle::long_:
        path.addRoundedRect({ 15, 66, 50, 24 }, 14);
        path.addRoundedRect({ 11, 36, 12, 40 }, 6);
        path.addRoundedRect({ 57, 36, 12, 40 }, 6);
        break;
    case Preset::HairStyle::bald:
        break;
    }
    if (path.isEmpty())
        return;

    auto hair = rigShape(path, color);
    hair->setName("hair");
    styled(*hair, 2.2);
    m_headGroup->addSublayer(hair);

    if (style == Preset::HairStyle::beanie) {
        auto band = rigShape(Path::roundedRect({ 15, 72, 50, 6.5 }, 3.2), color.shaded(0.78));
        band->setName("beanieBand");
        styled(*band, 1.6);
        m_headGroup->addSublayer(band);
    }
}

void KawaiiRig::buildEyes(Color skin, Preset::EyeSymbol symbol, int64_t scale)
{
    constexpr std::array<double, 3> factors { 1.0, 0.85, 0.72 };
    double f = factors[level(scale)];
    bool sticker = m_style == Style::sticker;
    double r = (sticker ? 7 : 9) * f;
    double s = (sticker ? 9 : 12) * f;
    Color pupil = Color::fromHex(m_style == Style::kawaii ? 0x4C3D8F : 0x2C1E5A);

    for (Point eye : { kLeftEye, kRightEye }) {
        bool left = eye == kLeftEye;
        auto white
            = rigShape(Path::ellipse({ eye.x - r, eye.y - r, 2 * r, 2 * r }), Color::fromHex(0xFFFDF7));
        white->setName("eyeWhite");
        styled(*white, 1.8);
        m_headGroup->addSublayer(white);

        auto symbolLayer = rigBoxedShape(s, s, RigPaths::eyeSymbolPath(symbol, s), pupil);
        symbolLayer->setName(left ? "pupilL" : "pupilR");
        symbolLayer->setPosition(eye);
        m_headGroup->addSublayer(symbolLayer);

        // The lid hangs from its top centre, 1 point above the white, as a sliver; scaling its
        // height towards 1 lowers it over the whole eye.
        double d = 2 * r + 2;
        auto lid = rigBoxedShape(d, d, Path::ellipse({ 0, 0, d, d }), skin);
        lid->setName(left ? "lidL" : "lidR");
        lid->setAnchorPoint({ 0.5, 1 });
        lid->setPosition({ eye.x, eye.y + r + 1 });
        lid->setTransform(Transform3D::makeScale(1, 0.001, 1));

        // A closed lid stays inside its eye: drawn larger than the white, it would paint skin over
        // a fringe of hair and over the eye's own outline. The clip reaches just past the edge
        // of the white (kawaii) or a little into the outline (the outlined styles), so that no
        // white shows at the seam while the outline stays. Its coordinates are the head's.
        double c = isOutlined() ? r - 0.5 : r + 0.3;
        auto clip = kit::Layer::create();
        clip->setName(left ? "lidClipL" : "lidClipR");
        clip->setBounds({ eye.x - c, eye.y - c, 2 * c, 2 * c });
        clip->setPosition(eye);
        clip->setCornerRadius(c);
        clip->setMasksToBounds(true);
        clip->addSublayer(lid);
        m_headGroup->addSublayer(clip);

        (left ? m_pupilL : m_pupilR) = symbolLayer;
        (left ? m_lidL : m_lidR) = lid;
    }
}

void KawaiiRig::buildBrows(Color hair, int64_t weight)
{
    bool soft = m_style == Style::kawaii;
    Color color = soft ? hair.shaded(0.62) : hair;
    constexpr std::array<double, 3> softHeights { 2.8, 4.2, 5.6 };
    constexpr std::array<double, 3> softWidths { 13, 14, 15 };
    constexpr std::array<double, 3> boldHeights { 4.0, 5.2, 6.4 };
    constexpr std::array<double, 3> boldWidths { 15, 16, 17 };
    size_t v = level(weight);
    double height = soft ? softHeights[v] : boldHeights[v];
    double width = soft ? softWidths[v] : boldWidths[v];

    for (bool left : { true, false }) {
        auto brow = rigBoxedShape(
            width, height, Path::roundedRect({ 0, 0, width, height }, std::min(height / 2, 1.6)), color);
        brow->setName(left ? "browL" : "browR");
        styled(*brow, 1.5);
        // Inner ends lower than the outer ends, 14 points above the eye centres.
        brow->setPosition(left ? Point { 28, 74 } : Point { 52, 74 });
        brow->setTransform(Transform3D::makeRotation(left ? -0.12 : 0.12, 0, 0, 1));
        m_headGroup->addSublayer(brow);
        (left ? m_browL : m_browR) = brow;
    }
}

void KawaiiRig::buildMouth()
{
    auto mouth = rigShape(mouthPath(Mood::neutral), std::nullopt);
    mouth->setName("mouth");
    bool soft = m_style == Style::kawaii;
    mouth->setStrokeColor(Color::fromHex(soft ? 0x9A5B66 : 0x0B0B10));
    mouth->setLineWidth(soft ? 1.8 : 2.4);
    mouth->setLineCap(kit::LineCap::round);
    m_headGroup->addSublayer(mouth);
    m_mouthLayer = mouth;
}

void KawaiiRig::buildNose(Color skin, int64_t size)
{
    constexpr std::array<double, 3> widths { 2.6, 3.5, 4.5 };
    constexpr std::array<double, 3> heights { 2.0, 2.7, 3.4 };
    size_t n = level(size);
    double w = widths[n];
    double h = heights[n];
    auto nose = rigShape(Path::ellipse({ 40.1 - w / 2, 53.4 - h / 2, w, h }), skin.shaded(0.78));
    nose->setName("nose");
    m_headGroup->addSublayer(nose);
}

void KawaiiRig::setMouth(Mood mood, Animate animate)
{
    Path path = mouthPath(mood);
    kit::Transaction transaction;
    kit::Transaction::setDisableActions(true);
    if (animate == Animate::yes) {
        kit::BasicAnimation move(
            std::string(kit::LayerKey::path), m_mouthLayer->path().value_or(Path()), path, 0.35);
        move.timingFunction = kit::TimingFunction::easeInEaseOut();
        m_mouthLayer->addAnimation(move, "mood");
    }
    m_mouthLayer->setPath(path);
}

} // namespace vidar
