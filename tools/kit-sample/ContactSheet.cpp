/*
 * Builds a static sheet of twelve captioned cells that exercise layer features such as paths,
 * dashes, gradients, shadows, masks, flips, text and opacity. makeContactSheet sizes the root
 * first, since addCell measures downwards from its top edge; addCell attaches a panel and hands
 * back its drawing area, which one add function then fills. Coordinates are points with y growing
 * upwards, local to that area. shape, text and plain make layers with common settings, and callers
 * override single properties afterwards.
 */
#include "ContactSheet.h"

#include "kit/GradientLayer.h"
#include "kit/ShapeLayer.h"
#include "kit/TextLayer.h"

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace sample {

namespace {

using kit::Color;
using kit::Layer;
using kit::Path;
using kit::Point;
using kit::Rect;
using kit::ShapeLayer;

constexpr double pi = std::numbers::pi;
constexpr double kMargin = 16;
constexpr double kGap = 12;
constexpr double kCellWidth = 224;
constexpr double kCellHeight = 184;
constexpr double kTitleBand = 44;
constexpr double kLabelBand = 26;

const Color kRed = Color::fromHex(0xEF4E5F);
const Color kBlue = Color::fromHex(0x4C8DFF);
const Color kGold = Color::fromHex(0xF2C879);
const Color kMint = Color::fromHex(0x9FE0C4);
const Color kOutline = Color::fromHex(0x0B0B10);

// An empty fill or stroke leaves that part undrawn. Joins and caps are round unless the caller
// sets others afterwards, as addDashes does.
std::shared_ptr<ShapeLayer> shape(
    const Path& path, std::optional<Color> fill, std::optional<Color> stroke = {}, double lineWidth = 1)
{
    auto layer = ShapeLayer::create();
    layer->setPath(path);
    layer->setFillColor(fill);
    layer->setStrokeColor(stroke);
    layer->setLineWidth(lineWidth);
    layer->setLineJoin(kit::LineJoin::round);
    layer->setLineCap(kit::LineCap::round);
    return layer;
}

std::shared_ptr<kit::TextLayer> text(const std::string& string, const Rect& frame, kit::Font font,
    Color color = Color::white(0.9), kit::TextAlignment alignment = kit::TextAlignment::left)
{
    auto layer = kit::TextLayer::create();
    layer->setString(string);
    layer->setFont(font);
    layer->setForegroundColor(color);
    layer->setAlignment(alignment);
    layer->setFrame(frame);
    return layer;
}

std::shared_ptr<Layer> plain(const Rect& frame, std::optional<Color> background = {})
{
    auto layer = Layer::create();
    layer->setFrame(frame);
    layer->setBackgroundColor(background);
    return layer;
}

// A cell of the grid: a rounded panel with a caption; returns the drawing area above the caption,
// in which (0, 0) is its lower-left corner.
std::shared_ptr<Layer> addCell(Layer& sheet, int column, int row, const std::string& caption)
{
    // Rows count from the top although y grows upwards. Column 3 starts at 16 + 3 * 236 = 724 and
    // ends at 948; row 2 ends 44 + 2 * 196 + 184 = 620 points below the top, so the sheet must be
    // at least that large.
    double x = kMargin + column * (kCellWidth + kGap);
    double top = sheet.bounds().height() - kTitleBand - row * (kCellHeight + kGap);
    auto cell = plain({ x, top - kCellHeight, kCellWidth, kCellHeight }, Color::fromHex(0x262633));
    cell->setCornerRadius(14);
    cell->setCornerCurve(kit::CornerCurve::continuous);
    cell->setBorderWidth(1);
    cell->setBorderColor(Color::white(0.08));
    cell->addSublayer(text(caption, { 12, 6, kCellWidth - 24, 16 },
        kit::Font::rounded(11, kit::FontWeight::medium), Color::white(0.62)));
    auto area = plain({ 0, kLabelBand, kCellWidth, kCellHeight - kLabelBand });
    cell->addSublayer(area);
    sheet.addSublayer(cell);
    return area;
}

// The chest heart: two clockwise lobes over the top between cubic sides.
Path heartPath()
{
    Path path;
    // addCurveTo takes the end point first, then the two control points. The lobes have a radius
    // of 2.9 about x = 37.2 and 42.8, so they meet near x = 40, and the right one ends at 45.7,
    // where the last curve leads back to the tip.
    path.moveTo({ 40, 2.5 });
    path.addCurveTo({ 34.4, 12 }, { 35.5, 5.5 }, { 33.2, 8.4 });
    path.addArc({ 37.2, 11.6 }, 2.9, pi, 0, kit::ArcDirection::clockwise);
    path.addArc({ 42.8, 11.6 }, 2.9, pi, 0, kit::ArcDirection::clockwise);
    path.addCurveTo({ 40, 2.5 }, { 46.8, 8.4 }, { 44.5, 5.5 });
    path.closeSubpath();
    return path;
}

// Ten points alternate between the two radii in steps of 36 degrees. i = 0 lies straight above the
// centre at the outer radius, and the minus before the sine makes the rest run counter-clockwise.
Path starPath(Point centre, double outer, double inner)
{
    std::vector<Point> points;
    for (int i = 0; i < 10; ++i) {
        double rho = i % 2 == 0 ? outer : inner;
        double angle = i * pi / 5;
        points.push_back({ centre.x - rho * std::sin(angle), centre.y + rho * std::cos(angle) });
    }
    return Path::polygon(points);
}

// A quadratic curve gets only halfway to its control point, so the middle moves by depth / 2: a
// depth of 4.2 dips 2.1 points to 44.4, while -2.4 arches up to 47.7 and gives a frown.
Path mouthPath(double halfWidth, double depth)
{
    Path path;
    path.moveTo({ 40 - halfWidth, 46.5 });
    path.addQuadCurveTo({ 40 + halfWidth, 46.5 }, { 40, 46.5 - depth });
    return path;
}

void addPaths(Layer& area)
{
    // Icons drawn in their own 80-point space, scaled up about their middle.
    auto icons = plain({ 0, 0, 224, 158 });
    // The path is transformed rather than the layer, so the outline stays 1.6 points wide at
    // whatever scale. Points are scaled first and then moved: x = 40 goes to 160, which the -160
    // in the offsets cancels, leaving the heart about x = 34 and the star about 104.
    auto place = [&](const Path& path, Color fill, Point at, double scale) {
        auto layer
            = shape(path.transformed(kit::AffineTransform::makeTranslation(at.x, at.y).scaled(scale, scale)),
                fill, kOutline, 1.6);
        icons->addSublayer(layer);
    };
    place(heartPath(), kRed, { -160 + 34, 74 }, 4);
    place(starPath({ 40, 7.5 }, 6.2, 2.8), kGold, { -160 + 104, 74 }, 4);
    Path bolt = Path::polygon(std::vector<Point> {
        { 41.4, 13.5 }, { 36.6, 7.3 }, { 39.6, 7.3 }, { 38.6, 1.5 }, { 43.6, 7.9 }, { 40.6, 7.9 } });
    place(bolt, Color::fromHex(0xF5C24B), { -160 + 176, 74 }, 4);
    // Head, stem and flag share one path so that a single place call draws the note. The flag
    // starts at x = 41.4, inside the stem's 39.9 to 41.5, so no gap shows.
    Path note = Path::ellipse({ 36, 2.5, 4.6, 3.6 });
    note.addRoundedRect({ 39.9, 4.1, 1.6, 9 }, 0.8);
    note.moveTo({ 41.4, 13.1 });
    note.addQuadCurveTo({ 44.4, 9.1 }, { 44.6, 12.3 });
    note.addLineTo({ 41.4, 10.1 });
    note.closeSubpath();
    place(note, Color::fromHex(0xE7E2D6), { -160 + 30, 8 }, 4);
    // Mouths of three moods: quadratic curves, stroked.
    double x = 100;
    for (auto [w, d] : { std::pair { 6.0, 4.2 }, std::pair { 4.5, 2.2 }, std::pair { 4.5, -2.4 } }) {
        // With a scale of 3 the point (40, 46.5) between the mouth's corners becomes (120, 139.5).
        // Subtracting those leaves the mouths centred on x = 100, 144 and 188 at y = 30.
        auto mouth = shape(mouthPath(w, d).transformed(
                               kit::AffineTransform::makeTranslation(x - 120, 30 - 139.5).scaled(3, 3)),
            std::nullopt, Color::fromHex(0xF2A4B0), 2.4);
        icons->addSublayer(mouth);
        x += 44;
    }
    area.addSublayer(icons);
}

void addArcs(Layer& area)
{
    // Both calls sweep from π to 0 and differ in direction: clockwise passes over the top, up to y
    // = 96 + 30 = 126, counter-clockwise passes beneath, down to 54 - 30 = 24. The coloured dot
    // marks the path's start, 50 points left of the centre, and the white one the arc's end, 30 to
    // the right.
    auto arcLayer = [&](Point centre, kit::ArcDirection direction, Color color) {
        Path path;
        path.moveTo({ centre.x - 50, centre.y });
        path.addArc(centre, 30, pi, 0, direction);
        auto layer = shape(path, std::nullopt, color, 5);
        area.addSublayer(layer);
        area.addSublayer(shape(Path::ellipse({ centre.x - 54, centre.y - 4, 8, 8 }), color));
        area.addSublayer(shape(Path::ellipse({ centre.x + 27, centre.y - 3, 6, 6 }), Color::white()));
    };
    arcLayer({ 112, 96 }, kit::ArcDirection::clockwise, kRed);
    arcLayer({ 112, 54 }, kit::ArcDirection::counterClockwise, kBlue);
    // The headphone band: a short counter-clockwise sweep over the top.
    Path band;
    band.addArc({ 200, 20 }, 16, 0.1 * pi, 0.9 * pi, kit::ArcDirection::counterClockwise);
    area.addSublayer(shape(band, std::nullopt, Color::fromHex(0xC3C8D4), 3));
    area.addSublayer(text("по часовой", { 8, 122, 100, 14 }, kit::Font::system(10), kRed));
    area.addSublayer(text("против часовой", { 8, 8, 120, 14 }, kit::Font::system(10), kBlue));
}

void addRoundedRects(Layer& area)
{
    auto card = shape(Path::roundedRect({ 12, 20, 60, 80 }, 18), kBlue, kOutline, 2);
    auto continuous
        = shape(Path::roundedRect({ 84, 20, 60, 80 }, 18, kit::CornerCurve::continuous), kMint, kOutline, 2);
    // A radius of 100 is far beyond 9, half the pill's height, so this shape relies on roundedRect
    // to cope with a radius that does not fit. The square covers the other end, radius 0.
    auto pill = shape(Path::roundedRect({ 156, 84, 56, 18 }, 100), kGold, kOutline, 2);
    auto square = shape(Path::roundedRect({ 156, 20, 56, 50 }, 0), kRed, kOutline, 2);
    for (const auto& layer : { card, continuous, pill, square })
        area.addSublayer(layer);
    // A plain layer's own rounded background and border.
    auto plate = plain({ 12, 112, 132, 34 }, Color::fromRGB255(28, 28, 36, 0.985));
    plate->setCornerRadius(14);
    plate->setBorderWidth(2);
    plate->setBorderColor(Color::white(0.4));
    area.addSublayer(plate);
    area.addSublayer(
        text("circular / continuous", { 20, 120, 120, 16 }, kit::Font::system(10), Color::white(0.7)));
}

void addDashes(Layer& area)
{
    // The ladder slot's dashed outline.
    auto slot = shape(Path::roundedRect({ 10, 12, 70, 130 }, 20), Color::white(0.06), Color::white(0.5), 1.5);
    slot->setLineDashPattern({ 5, 4 });
    // The round caps set by shape would lengthen each 5-point dash by 0.75 at both ends and narrow
    // the 4-point gaps to 2.5.
    slot->setLineCap(kit::LineCap::butt);
    area.addSublayer(slot);
    double y = 128;
    for (auto cap : { kit::LineCap::butt, kit::LineCap::round, kit::LineCap::square }) {
        Path line;
        line.moveTo({ 100, y });
        line.addLineTo({ 200, y });
        auto layer = shape(line, std::nullopt, kGold, 8);
        layer->setLineCap(cap);
        layer->setLineDashPattern({ 18, 14 });
        area.addSublayer(layer);
        // A hairline at the line's true start shows the overhang: with a width of 8, round and
        // square caps reach 4 points past both ends of a dash, so the 14-point gaps shrink to 6.
        area.addSublayer(shape(Path::rect({ 100, y - 6, 0.5, 12 }), Color::white(0.6)));
        y -= 20;
    }
    double x = 96;
    for (auto join : { kit::LineJoin::miter, kit::LineJoin::round, kit::LineJoin::bevel }) {
        Path zigzag;
        zigzag.addLines(std::vector<Point> { { x, 20 }, { x + 14, 58 }, { x + 28, 20 } });
        auto layer = shape(zigzag, std::nullopt, kMint, 7);
        layer->setLineJoin(join);
        layer->setLineCap(kit::LineCap::butt);
        area.addSublayer(layer);
        x += 40;
    }
}

// Start and end points are fractions of the layer's size, so (0.5, 1) to (0.5, 0) runs from top to
// bottom.
std::shared_ptr<kit::GradientLayer> cardSurface(const Rect& frame)
{
    auto surface = kit::GradientLayer::create();
    surface->setFrame(frame);
    surface->setColors({ Color::fromHex(0x3A3A52), Color::fromHex(0x1E1E2C) });
    surface->setStartPoint({ 0.5, 1 });
    surface->setEndPoint({ 0.5, 0 });
    surface->setCornerRadius(24);
    surface->setCornerCurve(kit::CornerCurve::continuous);
    // Clips the sheen, a square-cornered strip along the top 18 points, to the rounded corners.
    surface->setMasksToBounds(true);
    surface->setBorderWidth(2);
    surface->setBorderColor(Color::white(0.16));
    auto sheen = kit::GradientLayer::create();
    sheen->setFrame({ 0, frame.height() - 18, frame.width(), 18 });
    sheen->setColors({ Color::white(0.08), Color::white(0) });
    sheen->setStartPoint({ 0.5, 1 });
    sheen->setEndPoint({ 0.5, 0 });
    surface->addSublayer(sheen);
    return surface;
}

void addAxialGradient(Layer& area)
{
    area.addSublayer(cardSurface({ 12, 12, 92, 134 }));
    auto warm = kit::GradientLayer::create();
    warm->setFrame({ 118, 86, 94, 60 });
    warm->setColors({ kRed, kGold });
    warm->setCornerRadius(12);
    warm->setMasksToBounds(true);
    area.addSublayer(warm);
    auto bands = kit::GradientLayer::create();
    bands->setFrame({ 118, 12, 94, 60 });
    bands->setColors({ kBlue, kMint, kGold, kRed });
    // One location per colour, in rising order: blue to mint takes the first 20 percent of the
    // diagonal, and the other two blends 40 percent each.
    bands->setLocations({ 0, 0.2, 0.6, 1 });
    bands->setStartPoint({ 0, 0 });
    bands->setEndPoint({ 1, 1 });
    bands->setCornerRadius(12);
    bands->setMasksToBounds(true);
    area.addSublayer(bands);
}

void addRadialGradient(Layer& area)
{
    auto glow = kit::GradientLayer::create();
    glow->setType(kit::GradientType::radial);
    glow->setFrame({ 8, 8, 140, 140 });
    // The three stops share one RGB value and differ in alpha, so the glow fades out without
    // changing hue.
    glow->setColors({ Color::fromRGB255(255, 179, 122), Color::fromRGB255(255, 179, 122, 0.35),
        Color::fromRGB255(255, 179, 122, 0) });
    glow->setLocations({ 0, 0.45, 1 });
    glow->setStartPoint({ 0.5, 0.5 });
    glow->setEndPoint({ 1, 1 });
    area.addSublayer(glow);
    auto oval = kit::GradientLayer::create();
    oval->setType(kit::GradientType::radial);
    oval->setFrame({ 150, 14, 64, 128 });
    oval->setColors({ kMint, kBlue.withAlpha(0.2) });
    oval->setStartPoint({ 0.5, 0.5 });
    oval->setEndPoint({ 1, 1 });
    oval->setCornerRadius(32);
    oval->setMasksToBounds(true);
    area.addSublayer(oval);
}

void addShadows(Layer& area)
{
    // A card: two shadow layers with explicit shadow paths under its surface.
    Rect cardFrame { 16, 22, 80, 112 };
    for (auto [opacity, offset, radius] :
        { std::tuple { 0.5, -8.0, 12.0 }, std::tuple { 0.35, -2.0, 3.0 } }) {
        // The layer has no background, so the shadow path is what casts. Its radius of 24 has to
        // match the corners of cardSurface, and these layers go in before the surface to lie
        // beneath it. A layer takes one opacity, offset and radius, hence one layer for the wide
        // soft shadow and one for the tight one.
        auto shadowLayer = plain(cardFrame);
        shadowLayer->setShadowPath(Path::roundedRect({ 0, 0, cardFrame.width(), cardFrame.height() }, 24));
        shadowLayer->setShadowColor(Color::black());
        shadowLayer->setShadowOpacity(opacity);
        shadowLayer->setShadowOffset({ 0, offset });
        shadowLayer->setShadowRadius(radius);
        area.addSublayer(shadowLayer);
    }
    area.addSublayer(cardSurface(cardFrame));
    // A hand-like group without a shadow path: the shadow follows its shapes.
    auto hand = plain({ 120, 30, 90, 110 });
    hand->setShadowOpacity(0.6);
    hand->setShadowRadius(4);
    hand->setShadowOffset({ 3, -5 });
    Color skin = Color::fromHex(0xF6C8A7);
    hand->addSublayer(shape(Path::roundedRect({ 20, 10, 50, 50 }, 18), skin, kOutline, 2));
    // Fingers start at x = 24, 39 and 54 and overlap the palm by 10 points. The 24.0 keeps the sum
    // a double; an int there would be a narrowing conversion, which braces reject.
    for (int i = 0; i < 3; ++i)
        hand->addSublayer(shape(Path::roundedRect({ 24.0 + i * 15, 50, 12, 44 }, 6), skin, kOutline, 2));
    area.addSublayer(hand);
}

void addMasks(Layer& area)
{
    // A gradient tile masked by a star.
    auto tile = kit::GradientLayer::create();
    tile->setFrame({ 8, 12, 100, 100 });
    tile->setColors({ kRed, kGold, kMint });
    tile->setStartPoint({ 0, 0 });
    tile->setEndPoint({ 1, 1 });
    // The star is placed in the tile's own coordinates, centred on (50, 50). Its black supplies
    // opacity and does not show as a colour. The top tip, at 50 + 52, lies 2 points above the
    // tile.
    tile->setMask(shape(starPath({ 50, 50 }, 52, 22), Color::black()));
    area.addSublayer(tile);
    // A round avatar that clips an oversized child.
    auto avatar = plain({ 126, 40, 72, 72 }, Color::white(0.12));
    avatar->setCornerRadius(36);
    avatar->setMasksToBounds(true);
    avatar->setBorderWidth(2);
    avatar->setBorderColor(Color::white(0.6));
    auto inside = kit::GradientLayer::create();
    // The child covers x from -30 to 102 and y from -30 to 60, so the clip cuts it on three sides,
    // while the top 12 points keep the avatar's own background.
    inside->setFrame({ -30, -30, 132, 90 });
    inside->setColors({ kBlue, kMint });
    avatar->addSublayer(inside);
    area.addSublayer(avatar);
    area.addSublayer(text("mask", { 30, 118, 60, 16 }, kit::Font::system(10), Color::white(0.7)));
    area.addSublayer(text("clip", { 148, 118, 60, 16 }, kit::Font::system(10), Color::white(0.7)));
}

// A small card with a red left half, a blue right half and a letter.
std::shared_ptr<Layer> flipCard(Point position, double angle)
{
    auto card = plain({ 0, 0, 44, 60 });
    card->setPosition(position);
    card->setCornerRadius(8);
    card->setMasksToBounds(true);
    card->addSublayer(plain({ 0, 0, 22, 60 }, kRed));
    card->addSublayer(plain({ 22, 0, 22, 60 }, kBlue));
    card->addSublayer(text("Я", { 0, 16, 44, 30 }, kit::Font::system(22, kit::FontWeight::bold),
        Color::white(), kit::TextAlignment::center));
    // Rotation comes first, so that the card's points already have depth when the perspective is
    // applied. The angle is in radians, and a half turn brings the red half to the right.
    card->setTransform(
        kit::Transform3D::makeRotation(angle, 0, 1, 0).concatenating(kit::Transform3D::makePerspective(160)));
    return card;
}

void addFlips(Layer& area)
{
    double x = 30;
    for (double degrees : { 0.0, 40.0, 70.0, 180.0 }) {
        area.addSublayer(flipCard({ x, 92 }, degrees * pi / 180));
        // The cast gives "40°"; std::to_string on the double itself would print six decimals.
        area.addSublayer(text(std::to_string(static_cast<int>(degrees)) + "°", { x - 22, 40, 44, 14 },
            kit::Font::system(10), Color::white(0.7), kit::TextAlignment::center));
        x += 54;
    }
    // A flip about the horizontal axis.
    auto tilted = flipCard({ 112, 16 }, 0);
    tilted->setBounds({ 0, 0, 120, 22 });
    tilted->setTransform(
        kit::Transform3D::makeRotation(-0.9, 1, 0, 0).concatenating(kit::Transform3D::makePerspective(120)));
    area.addSublayer(tilted);
}

void addRussianText(Layer& area)
{
    area.addSublayer(
        text("Привет! Ждём друга", { 10, 128, 204, 22 }, kit::Font::system(16, kit::FontWeight::semibold)));
    auto truncated
        = text("Александра Константиновна Преображенская", { 10, 108, 150, 16 }, kit::Font::system(12));
    truncated->setTruncationMode(kit::TruncationMode::end);
    area.addSublayer(truncated);
    auto wrapped = text("сижу над отчётом и пью холодный кофе уже третий час подряд", { 10, 68, 150, 36 },
        kit::Font::system(11), Color::white(0.75));
    // Wrapping lets the text break, and the limit of two lines then leaves the truncation mode to
    // deal with whatever does not fit.
    wrapped->setWrapped(true);
    wrapped->setMaximumLines(2);
    wrapped->setTruncationMode(kit::TruncationMode::end);
    area.addSublayer(wrapped);
    // The tags and the entity are passed in as they stand, so the cell shows how a text layer
    // treats markup characters.
    area.addSublayer(text("<b>Маша</b> &amp; Петя", { 10, 44, 204, 18 }, kit::Font::system(13), kGold));
    // Outlined caption: a stroked copy beneath a filled one.
    auto outline = text("добавить друга · 3h", { 10, 12, 204, 26 },
        kit::Font::rounded(17, kit::FontWeight::semibold), Color::white());
    outline->setStrokeColor(Color::black(0.8));
    outline->setStrokeWidth(4);
    outline->setShadowOpacity(0.55);
    outline->setShadowRadius(2);
    outline->setShadowOffset({ 0, -1 });
    area.addSublayer(outline);
    area.addSublayer(text("справа", { 160, 108, 54, 16 }, kit::Font::system(12, kit::FontWeight::bold),
        Color::white(0.5), kit::TextAlignment::right));
}

std::shared_ptr<Layer> traceBadge(const std::string& emoji, Point centre, double tilt, bool amber)
{
    auto badge = plain({ 0, 0, 30, 30 });
    badge->setPosition(centre);
    auto disc = shape(
        Path::ellipse({ 0, 0, 30, 30 }), amber ? Color::fromRGB255(240, 162, 75, 0.96) : Color::white(0.95));
    // The shadow is set on the disc, so the emoji above it casts none, while the tilt is set on
    // the badge and turns both.
    disc->setShadowOpacity(0.35);
    disc->setShadowOffset({ 0, -1.5 });
    disc->setShadowRadius(2.5);
    badge->addSublayer(disc);
    badge->addSublayer(
        text(emoji, { 0, 3, 30, 24 }, kit::Font::system(16), Color::black(), kit::TextAlignment::center));
    badge->setTransform(kit::Transform3D::makeRotation(tilt, 0, 0, 1));
    return badge;
}

void addEmoji(Layer& area)
{
    area.addSublayer(text("😀 ☕️ 👋 🔥", { 10, 104, 204, 44 }, kit::Font::system(30)));
    area.addSublayer(text("✌️ 🤝 🎧 💤 Ж", { 10, 62, 204, 40 }, kit::Font::system(26)));
    double x = 40;
    // tilts and marks are read with the same index, so both need four entries. Badges are 30
    // points wide but 27 apart, so before tilting each later one covers 3 points of its neighbour.
    const double tilts[] = { -0.14, 0.1, -0.08, 0.13 };
    const char* marks[] = { "👋", "❤️", "✊", "🚪" };
    for (int i = 0; i < 4; ++i) {
        area.addSublayer(traceBadge(marks[i], { x, 28 }, tilts[i], i == 3));
        x += 27;
    }
}

void addGroupOpacity(Layer& area)
{
    // Left: the group fades as one; right: each square fades alone and the overlap shows through.
    auto group = plain({ 10, 40, 96, 96 });
    // The opaque squares overlap from (30, 30) to (64, 64), where the group shows blue alone at
    // half strength. In the right-hand version the two fades stack up there and cover 1 - 0.5 *
    // 0.5 = 75 percent of the background.
    group->setOpacity(0.5);
    group->addSublayer(plain({ 0, 30, 64, 64 }, kRed));
    group->addSublayer(plain({ 30, 0, 64, 64 }, kBlue));
    area.addSublayer(group);
    auto each = plain({ 118, 40, 96, 96 });
    for (auto [frame, color] :
        { std::pair { Rect { 0, 30, 64, 64 }, kRed }, std::pair { Rect { 30, 0, 64, 64 }, kBlue } }) {
        auto square = plain(frame, color);
        square->setOpacity(0.5);
        each->addSublayer(square);
    }
    area.addSublayer(each);
    // z position lifts the first-added square above the later ones.
    auto lifted = plain({ 60, 8, 40, 24 }, kGold);
    lifted->setZPosition(10);
    lifted->setCornerRadius(6);
    // Index 0 puts the gold tile at the back of the sublayer order, so it is the z position of 10
    // that brings it over the mint one, which it overlaps from x = 80 to 100.
    area.insertSublayer(lifted, 0);
    area.addSublayer(plain({ 80, 4, 60, 20 }, kMint));
    area.addSublayer(text("группа", { 10, 140, 96, 14 }, kit::Font::system(10), Color::white(0.7)));
    area.addSublayer(text("по слою", { 118, 140, 96, 14 }, kit::Font::system(10), Color::white(0.7)));
}

} // namespace

std::shared_ptr<Layer> makeContactSheet()
{
    auto sheet = Layer::create();
    sheet->setAnchorPoint({ 0, 0 });
    sheet->setBounds({ 0, 0, kSheetSize.width, kSheetSize.height });
    sheet->setBackgroundColor(Color::fromHex(0x16161E));
    sheet->addSublayer(text("kit: слои, пути, градиенты, тени, маски, текст",
        { kMargin, kSheetSize.height - 34, 900, 24 }, kit::Font::system(18, kit::FontWeight::bold)));

    // Cells are placed by column and row, so these calls can run in any order. A new cell needs an
    // unused pair and room for it in kSheetSize.
    addPaths(*addCell(*sheet, 0, 0, "paths: cubic, quadratic, polygons"));
    addArcs(*addCell(*sheet, 1, 0, "arcs from π to 0 in both directions"));
    addRoundedRects(*addCell(*sheet, 2, 0, "rounded rects, borders"));
    addDashes(*addCell(*sheet, 3, 0, "dashes, caps, joins"));
    addAxialGradient(*addCell(*sheet, 0, 1, "axial gradients, clipped corners"));
    addRadialGradient(*addCell(*sheet, 1, 1, "radial gradients"));
    addShadows(*addCell(*sheet, 2, 1, "shadows: paths and group alpha"));
    addMasks(*addCell(*sheet, 3, 1, "mask layer, masks to bounds"));
    addFlips(*addCell(*sheet, 0, 2, "perspective flips about y and x"));
    addRussianText(*addCell(*sheet, 1, 2, "Russian text, truncation, outline"));
    addEmoji(*addCell(*sheet, 2, 2, "colour emoji, trace badges"));
    addGroupOpacity(*addCell(*sheet, 3, 2, "group opacity, z position"));
    return sheet;
}

} // namespace sample
