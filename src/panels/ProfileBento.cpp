/*
 * Lays out a profile's plates around a card, in coordinates where y grows upwards. plan() sorts
 * the plates that have a size into a centre column, a header and a side column, chooses where each
 * group goes by the space left, places them outwards from the card and finally shifts them
 * sideways into the scene. The result depends on the arguments alone. A plan may still overrun the
 * room above or below, which fits() tells from the plan's union.
 */
#include "panels/ProfileBento.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace vidar {

namespace {

using Plate = ProfileBento::Plate;

// The space a list of stacked plates takes beside the card: the gaps between them and to the card.
double need(const std::vector<Plate>& list, const std::map<Plate, kit::Size>& sizes)
{
    double height = 0;
    for (Plate plate : list)
        height += sizes.at(plate).height;
    // The count is raised to at least 1 before the subtraction, because an unsigned 0 - 1 would
    // wrap to a huge number. Plates 48 and 92 high need 140 and two gaps; an empty list still
    // needs the gap to the card.
    const double between = static_cast<double>(std::max<size_t>(list.size(), 1) - 1) * ProfileBento::gap;
    return between + height + ProfileBento::gap;
}

} // namespace

std::string_view ProfileBento::rawValue(Plate plate)
{
    switch (plate) {
    case Plate::header:
        return "header";
    case Plate::now:
        return "now";
    case Plate::actions:
        return "actions";
    case Plate::about:
        return "about";
    case Plate::mutuals:
        return "mutuals";
    }
    // Reached only by a value outside the enumerators.
    return "";
}

std::string_view ProfileBento::rawValue(Side side)
{
    switch (side) {
    case Side::right:
        return "right";
    case Side::left:
        return "left";
    case Side::below:
        return "below";
    }
    return "";
}

kit::Rect ProfileBento::lifted(const kit::Rect& card)
{
    const double width = card.width() * lift;
    const double height = card.height() * lift;
    // Grows upwards and evenly to both sides: the bottom edge and the horizontal middle stay where
    // they were.
    return { card.minX() - (width - card.width()) / 2, card.minY(), width, height };
}

ProfileBento::Plan ProfileBento::plan(const kit::Rect& anchor, kit::Size scene,
    const std::optional<Band>& band, const std::optional<Room>& room, const std::map<Plate, kit::Size>& sizes)
{
    constexpr double unlimited = std::numeric_limits<double>::max();
    const double bandLeft = band ? band->left : 0;
    const double bandRight = band ? band->right : scene.width;
    // Both limits keep 4 points off the room's ends, and `below` is a distance downwards from y =
    // 0: with 500 above and 300 below, the plates may span -296 to 496. Without a room the limits
    // are too far away to matter.
    const double topLimit = room ? room->above - 4 : unlimited;
    const double bottomLimit = room ? 4 - room->below : -unlimited;

    Plan result;
    kit::Rect card = anchor;
    // The card is lifted only if its raised top stays under the limit; otherwise the plates are
    // laid around the anchor as it is.
    if (const kit::Rect up = lifted(anchor); up.maxY() <= topLimit) {
        card = up;
        result.liftsCard = true;
    }

    std::vector<Plate> centre;
    std::vector<Plate> header;
    std::vector<Plate> side;
    for (Plate plate : { Plate::now, Plate::actions })
        if (sizes.contains(plate))
            centre.push_back(plate);
    if (sizes.contains(Plate::header))
        header.push_back(Plate::header);
    for (Plate plate : { Plate::about, Plate::mutuals })
        if (sizes.contains(plate))
            side.push_back(plate);

    // The column is as wide as its widest plate and no narrower than the anchor, so side plates
    // placed beside it clear the card as well as the plates above and below.
    double columnWidth = anchor.width();
    for (const auto& list : { centre, header })
        for (Plate plate : list)
            columnWidth = std::max(columnWidth, sizes.at(plate).width);
    const double half = columnWidth / 2;
    const double middle = anchor.midX();

    if (!side.empty()) {
        // Right is preferred, then left. The band counts only for this choice; the shift at the
        // end goes by the scene's own edges.
        if (bandRight - (middle + half + gap) >= sideWidth) {
            result.side = Side::right;
        } else if ((middle - half - gap) - bandLeft >= sideWidth) {
            result.side = Side::left;
        } else {
            result.side = Side::below;
            // With no space on either side, these plates join the centre column after now and
            // actions, and so stand farthest from the card.
            centre.insert(centre.end(), side.begin(), side.end());
            side.clear();
        }
    }

    const double spaceBelow = card.minY() - bottomLimit;
    // The centre column hangs below the card when it fits there and goes above it otherwise,
    // without a test of the space above. The header takes the opposite side.
    result.flipped = spaceBelow < need(centre, sizes);
    const double spaceForHeader = result.flipped ? spaceBelow : topLimit - card.maxY();
    // A header that fits on neither side of its own joins the far end of the centre column, so that
    // everything stands on one side of the card.
    if (spaceForHeader < need(header, sizes)) {
        centre.insert(centre.end(), header.begin(), header.end());
        header.clear();
    }
    const std::vector<Plate>& below = result.flipped ? header : centre;
    const std::vector<Plate>& above = result.flipped ? centre : header;

    double y = card.minY();
    for (Plate plate : below) {
        const kit::Size size = sizes.at(plate);
        // The first plate stands nearest the card. A rect starts at its bottom edge, so y drops by
        // the gap and the height before the plate is placed; above the card it is placed first and
        // y rises afterwards.
        y -= gap + size.height;
        result.rects[plate] = { middle - size.width / 2, y, size.width, size.height };
    }
    y = card.maxY() + gap;
    for (Plate plate : above) {
        const kit::Size size = sizes.at(plate);
        result.rects[plate] = { middle - size.width / 2, y, size.width, size.height };
        y += size.height + gap;
    }

    if (!side.empty()) {
        double total = static_cast<double>(side.size() - 1) * gap;
        for (Plate plate : side)
            total += sizes.at(plate).height;
        // Centred on the card, pushed up off the bottom limit, then down under the top limit.
        double top = std::min(topLimit, std::max(card.midY() + total / 2, bottomLimit + total));
        const double x = result.side == Side::right ? middle + half + gap : middle - half - gap - sideWidth;
        for (Plate plate : side) {
            const double height = sizes.at(plate).height;
            // Side plates all take sideWidth; only their measured height is used.
            result.rects[plate] = { x, top - height, sideWidth, height };
            top -= height + gap;
        }
    }

    kit::Rect all = card;
    for (const auto& [plate, rect] : result.rects)
        all = all.united(rect);
    double shift = 0;
    // A union that starts 10 points left of the margin gives a shift of 10 to the right.
    if (all.minX() < margin)
        shift = margin - all.minX();
    // The right edge wins when both overflow.
    if (all.maxX() + shift > scene.width - margin)
        shift = (scene.width - margin) - all.maxX();
    if (shift != 0) {
        // Only the plates move, the card stays, so the union is built afresh from the card instead
        // of being shifted as a whole.
        all = card;
        for (auto& [plate, rect] : result.rects) {
            rect = rect.offsetBy(shift, 0);
            all = all.united(rect);
        }
    }
    result.union_ = all;
    return result;
}

bool ProfileBento::fits(const Plan& plan, const std::optional<Room>& room)
{
    if (!room)
        return true;
    return plan.union_.minY() >= 4 - room->below && plan.union_.maxY() <= room->above - 4;
}

kit::Rect ProfileBento::outsideAnchor(const Band& band, bool hasSide)
{
    // 46 is half of the 92-point width, which centres the rect in the band; a side column moves it
    // 82 points left. A band from 0 to 600 gives x = 254, or 172 with a side.
    const double x = (band.left + band.right) / 2 - 46 - (hasSide ? 82 : 0);
    return { x, 142, 92, 112 };
}

// Header, now and actions are present in every result; `owner` changes only the height of actions,
// and plates left out of the map are skipped by plan().
std::map<ProfileBento::Plate, kit::Size> ProfileBento::referenceSizes(bool owner, bool about, bool mutuals)
{
    std::map<Plate, kit::Size> sizes {
        { Plate::header, { 200, 44 } },
        { Plate::now, { 256, 48 } },
        { Plate::actions, { 256, owner ? 92.0 : 88.0 } },
    };
    if (about)
        sizes[Plate::about] = { 156, 126 };
    if (mutuals)
        sizes[Plate::mutuals] = { 156, 44 };
    return sizes;
}

} // namespace vidar
