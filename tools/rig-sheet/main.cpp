// rig-sheet: draws the head rigs as contact sheets, one PNG per subject, into the directory given as
// the only argument (default out/rig): the five slot looks, every hair style, eye symbol, chest icon,
// accessory and hand shape, the proportion levels, and the nine scene families, each in the three
// drawing styles.

#include "kit/Layer.h"
#include "kit/ShapeLayer.h"
#include "kit/Snapshot.h"
#include "kit/TextLayer.h"
#include "kit/Transaction.h"
#include "rig/KawaiiRig.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace {

using kit::Color;
using vidar::Animate;
using vidar::KawaiiRig;
using vidar::SceneFamily;
using Preset = KawaiiRig::Preset;
using Style = KawaiiRig::Style;

// Pixels per point in the PNG; the sizes below are in points.
constexpr double kScale = 3;
constexpr double kMargin = 12;
constexpr double kTitleBand = 30;
constexpr double kRowLabelWidth = 64;
constexpr double kCellWidth = 96;
constexpr double kCellHeight = 126;
constexpr double kLabelBand = 18;

// Row order of every sheet, from top to bottom.
const Style kStyles[] = { Style::kawaii, Style::sticker, Style::hybrid };

// One head of a sheet: its caption and how to make it.
struct Cell {
    std::string caption;
    // Called once per style, long after the function that built the cell has returned, so it must
    // capture by value. Each call must return a new rig, because the sheet takes that rig's root
    // layer as its own sublayer.
    std::function<std::shared_ptr<KawaiiRig>(Style)> make;
};

std::shared_ptr<kit::TextLayer> text(
    const std::string& string, kit::Rect frame, double size, Color color, kit::TextAlignment alignment)
{
    auto layer = kit::TextLayer::create();
    layer->setString(string);
    layer->setFont(kit::Font::system(size, kit::FontWeight::medium));
    layer->setForegroundColor(color);
    layer->setAlignment(alignment);
    layer->setFrame(frame);
    return layer;
}

// Depth first, the layer itself before its sublayers; the first match wins. Returns null when no
// layer has the name. The pointer does not own the layer, so it is good only while the tree holds
// it.
kit::Layer* findNamed(kit::Layer& layer, const std::string& name)
{
    if (layer.name() == name)
        return &layer;
    for (const auto& sublayer : layer.sublayers()) {
        if (auto* found = findNamed(*sublayer, name))
            return found;
    }
    return nullptr;
}

// A sheet: a title, one row per style, one column per cell. The rigs are kept alive with it.
struct Sheet {
    std::shared_ptr<kit::Layer> root;
    kit::Size size;
    std::vector<std::shared_ptr<KawaiiRig>> rigs;
};

// Call it inside a transaction with actions disabled, as main() does, so that placing the layers
// starts no animation. Makes one rig per cell and style: nine cells give 27 rigs.
Sheet makeSheet(const std::string& title, const std::vector<Cell>& cells)
{
    Sheet sheet;
    // Nine cells make 24 + 64 + 9 × 96 = 952 points across; the height is 24 + 30 + 3 × 126 = 432
    // for every sheet. At scale 3 that is 2856 by 1296 pixels.
    double width = 2 * kMargin + kRowLabelWidth + cells.size() * kCellWidth;
    double height = 2 * kMargin + kTitleBand + std::size(kStyles) * kCellHeight;
    sheet.size = { width, height };
    sheet.root = kit::Layer::create();
    sheet.root->setAnchorPoint({ 0, 0 });
    sheet.root->setBounds({ 0, 0, width, height });
    sheet.root->setBackgroundColor(Color::fromHex(0x1B1B24));
    sheet.root->addSublayer(text(title, { kMargin, height - kMargin - 22, width - 2 * kMargin, 22 }, 15,
        Color::white(0.92), kit::TextAlignment::left));

    for (size_t row = 0; row < std::size(kStyles); ++row) {
        Style style = kStyles[row];
        // y grows upwards, so rows are counted down from the title: with a height of 432 the tops
        // are at 390, 264 and 138, and the last row ends at 12, exactly the bottom margin.
        double top = height - kMargin - kTitleBand - row * kCellHeight;
        // The label is 16 points high and centred on the middle of the row, caption band included.
        sheet.root->addSublayer(text(std::string(style.rawValue()),
            { kMargin, top - kCellHeight / 2 - 8, kRowLabelWidth - 6, 16 }, 11, Color::white(0.7),
            kit::TextAlignment::left));
        for (size_t column = 0; column < cells.size(); ++column) {
            double x = kMargin + kRowLabelWidth + column * kCellWidth;
            double cellBottom = top - kCellHeight;
            // A card behind each head, so that the head's rounded clip shows.
            auto card = kit::Layer::create();
            // The card is 88 by 104 points: 4 free on either side of the column, the caption band
            // below and 4 above, which keeps it apart from the card of the next row.
            card->setFrame({ x + 4, cellBottom + kLabelBand, 88, kCellHeight - kLabelBand - 4 });
            card->setBackgroundColor(Color::fromHex(0x2E2E3C));
            card->setCornerRadius(20);
            sheet.root->addSublayer(card);

            // The rig comes after its card, so it is drawn over it. Its 80 by 100 frame leaves 4
            // points of card at the sides and 2 at top and bottom.
            auto rig = cells[column].make(style);
            rig->rootLayer()->setFrame({ x + 8, cellBottom + kLabelBand + 2, 80, 100 });
            sheet.root->addSublayer(rig->rootLayer());
            // The layer tree holds the layers, not the KawaiiRig objects; this list keeps those
            // until the picture is written.
            sheet.rigs.push_back(rig);

            // The caption takes 14 of the band's 18 points, with 2 free below it and 2 between it
            // and the card.
            sheet.root->addSublayer(text(cells[column].caption, { x, cellBottom + 2, kCellWidth, 14 }, 9,
                Color::white(0.75), kit::TextAlignment::center));
        }
    }
    return sheet;
}

// `change` runs before this function returns, so callers may pass lambdas that capture by
// reference. It edits a copy of the owner look, and what it leaves alone stays as the owner has
// it.
std::shared_ptr<KawaiiRig> rigWith(Style style, const std::function<void(Preset&)>& change)
{
    Preset preset = Preset::owner();
    change(preset);
    auto rig = KawaiiRig::create(preset, style);
    // The first step places the eyelids as the running rig shows them.
    rig->advance(0);
    return rig;
}

std::vector<Cell> slotCells()
{
    std::vector<Cell> cells;
    // These cells use the presets as they are, without going through rigWith(), so they need their
    // own advance(0).
    for (int i = 0; i < 5; ++i) {
        cells.push_back({ "slot " + std::to_string(i), [i](Style style) {
                             auto rig = KawaiiRig::create(Preset::slot(i), style);
                             rig->advance(0);
                             return rig;
                         } });
    }
    // Numbering goes on after the slots: i from 0 to 3 gives variations 5 to 8, in the caption and
    // in the preset alike.
    for (int i = 0; i < 4; ++i) {
        cells.push_back({ "variation " + std::to_string(i + 5), [i](Style style) {
                             auto rig = KawaiiRig::create(Preset::variation(i + 5), style);
                             rig->advance(0);
                             return rig;
                         } });
    }
    return cells;
}

std::vector<Cell> hairCells()
{
    // Captions are matched to allCases() by position alone. A style added or moved there needs the
    // same change here, or heads get the wrong caption or the index runs past the array.
    const char* names[] = { "mohawk", "buns", "beanie", "dreads", "long", "bald" };
    std::vector<Cell> cells;
    for (size_t i = 0; i < Preset::HairStyle::allCases().size(); ++i) {
        auto hair = Preset::HairStyle::allCases()[i];
        // The outer lambda outlives the loop and copies `hair` and `i`; the inner one is used up
        // inside rigWith() and may refer to them.
        cells.push_back({ names[i], [hair, i](Style style) {
                             return rigWith(style, [&](Preset& p) {
                                 p.hairStyle = hair;
                                 // The style is held in two fields, so both are set; otherwise the
                                 // index would still be the owner's.
                                 p.hairIndex = static_cast<int64_t>(i);
                             });
                         } });
    }
    return cells;
}

std::vector<Cell> eyeCells()
{
    // Matched to allCases() by position, as the hair captions are.
    const char* names[] = { "plus", "dot", "star", "heart", "sparkle", "sleepy", "cat" };
    std::vector<Cell> cells;
    for (size_t i = 0; i < Preset::EyeSymbol::allCases().size(); ++i) {
        auto symbol = Preset::EyeSymbol::allCases()[i];
        cells.push_back({ names[i],
            [symbol](Style style) { return rigWith(style, [&](Preset& p) { p.eyeSymbol = symbol; }); } });
    }
    return cells;
}

std::vector<Cell> chestCells()
{
    // Same pairing by position; "none" is a cell of its own and shows the chest without an icon.
    const char* names[] = { "heart", "none", "star", "bolt", "note", "paw", "smile" };
    std::vector<Cell> cells;
    for (size_t i = 0; i < Preset::ChestIcon::allCases().size(); ++i) {
        auto icon = Preset::ChestIcon::allCases()[i];
        cells.push_back({ names[i],
            [icon](Style style) { return rigWith(style, [&](Preset& p) { p.chestIcon = icon; }); } });
    }
    return cells;
}

// Each accessory alone on an otherwise plain owner look: earrings, cheeks and tattoos on one sheet,
// glasses, facial hair and headphones on another.
enum class AccessorySheet {
    earringsCheeksTattoos,
    glassesBeardsHeadphones,
};

std::vector<Cell> accessoryCells(AccessorySheet sheet)
{
    // Takes off the blush and tattoo the base look may carry, so that a cell shows its own
    // accessory without them.
    auto bare = [](Preset& p) {
        p.blush = Preset::Blush::none;
        p.tattoo = Preset::Tattoo::none;
    };
    // `bare` runs before `change`, so a change can put back what was cleared: "warm blush" goes to
    // none and then to warm. In the other order the blush and tattoo cells would come out empty.
    // Both functions are copied into the cell, which outlives this call.
    auto cell = [&](std::string caption, std::function<void(Preset&)> change) {
        return Cell { std::move(caption), [bare, change](Style style) {
                         return rigWith(style, [&](Preset& p) {
                             bare(p);
                             change(p);
                         });
                     } };
    };
    std::vector<Cell> cells {
        cell("hoops", [](Preset& p) { p.earring = Preset::Earring::hoops; }),
        cell("stud", [](Preset& p) { p.earring = Preset::Earring::stud; }),
        cell("soft blush", [](Preset& p) { p.blush = Preset::Blush::soft; }),
        cell("warm blush", [](Preset& p) { p.blush = Preset::Blush::warm; }),
        cell("freckles", [](Preset& p) { p.blush = Preset::Blush::freckles; }),
        cell("cross", [](Preset& p) { p.tattoo = Preset::Tattoo::cross; }),
        cell("under eye", [](Preset& p) { p.tattoo = Preset::Tattoo::underEye; }),
        cell("teardrop", [](Preset& p) { p.tattoo = Preset::Tattoo::teardrop; }),
        cell("dots", [](Preset& p) { p.tattoo = Preset::Tattoo::dots; }),
    };
    if (sheet == AccessorySheet::earringsCheeksTattoos)
        return cells;
    // The first list is replaced, not extended, so the two sheets share no cell.
    cells = {
        cell("round glasses", [](Preset& p) { p.glassesIndex = 0; }),
        cell("square glasses", [](Preset& p) { p.glassesIndex = 1; }),
        cell("stubble", [](Preset& p) { p.facialHair = Preset::FacialHair::stubble; }),
        cell("mustache", [](Preset& p) { p.facialHair = Preset::FacialHair::mustache; }),
        cell("goatee", [](Preset& p) { p.facialHair = Preset::FacialHair::goatee; }),
        cell("full beard", [](Preset& p) { p.facialHair = Preset::FacialHair::full; }),
    };
    // Headphones fade in while the rig runs; the sheet shows them fully in.
    cells.push_back({ "headphones", [bare](Style style) {
                         // The opacity is set after the advance(0) inside rigWith(), and the rig
                         // is not stepped again before it is drawn, so the value stands. If no
                         // layer is called "headphones" the cell is still drawn, with nothing
                         // changed.
                         auto rig = rigWith(style, bare);
                         if (auto* group = findNamed(*rig->rootLayer(), "headphones"))
                             group->setOpacity(1);
                         return rig;
                     } });
    return cells;
}

// The arm raised by a gesture (a wave, held at the moment it is fully up) with each hand shape.
std::vector<Cell> handCells()
{
    const std::pair<const char*, KawaiiRig::HandShape> shapes[] = {
        { "koza", KawaiiRig::HandShape::koza },
        { "open", KawaiiRig::HandShape::open },
        { "peace", KawaiiRig::HandShape::peace },
        { "fist", KawaiiRig::HandShape::fist },
    };
    std::vector<Cell> cells;
    for (auto [name, shape] : shapes) {
        cells.push_back({ name, [shape](Style style) {
                             // The empty change gives the plain owner look. The wave is stepped
                             // 0.3 s in a single advance, and the hand is built last, so that the
                             // listed shape is the one drawn whichever hand the gesture itself
                             // uses.
                             auto rig = rigWith(style, [](Preset&) {});
                             rig->play(vidar::PingGesture::wave);
                             rig->advance(0.3);
                             rig->buildHand(shape);
                             return rig;
                         } });
    }
    return cells;
}

std::vector<Cell> proportionCells()
{
    std::vector<Cell> cells;
    struct Axis {
        const char* name;
        // A pointer to one of the integer fields of Preset, so one loop can serve all four
        // proportions.
        int64_t Preset::*field;
    };
    for (Axis axis : { Axis { "jaw", &Preset::jaw }, Axis { "eyes", &Preset::eyeScale },
             Axis { "brows", &Preset::browWeight }, Axis { "nose", &Preset::noseSize } }) {
        // Levels 0, 1 and 2 on each of four axes give 12 cells, the caption being axis and level:
        // "jaw 2" sets p.jaw to 2.
        for (int64_t level = 0; level < 3; ++level) {
            cells.push_back(
                { std::string(axis.name) + " " + std::to_string(level), [axis, level](Style style) {
                     return rigWith(style, [&](Preset& p) {
                         // `.*` binds after the member access, so this reads as p.*(axis.field).
                         p.*axis.field = level;
                         // A beard shows how the jaw line changes.
                         if (axis.field == &Preset::jaw)
                             p.facialHair = Preset::FacialHair::full;
                     });
                 } });
        }
    }
    return cells;
}

std::vector<Cell> sceneCells()
{
    std::vector<Cell> cells;
    for (SceneFamily family : SceneFamily::allCases()) {
        cells.push_back({ std::string(family.rawValue()), [family](Style style) {
                             // The slot looks are reused in turn, since there are five of them and
                             // more families: a family numbered 7 wears slot 7 % 5 = 2.
                             auto rig = KawaiiRig::create(Preset::slot(static_cast<int>(family) % 5), style);
                             // The scene is put in place without its transition, because the rig
                             // gets a single step of zero length and a transition would have no
                             // time to play.
                             rig->setScene(family, Animate::no);
                             rig->advance(0);
                             return rig;
                         } });
    }
    return cells;
}

} // namespace

// Exit codes: 2 for too many arguments, 1 when the directory cannot be made or a sheet could not
// be written, 0 otherwise.
int main(int argc, char** argv)
{
    if (argc > 2) {
        std::fprintf(stderr, "usage: rig-sheet [output-directory]\n");
        return 2;
    }
    std::filesystem::path directory = argc == 2 ? argv[1] : "out/rig";
    std::error_code error;
    // A directory that is already there is no error; sheets of the same name are written to the
    // same paths again.
    std::filesystem::create_directories(directory, error);
    if (error) {
        std::fprintf(stderr, "rig-sheet: %s: %s\n", directory.c_str(), error.message().c_str());
        return 1;
    }

    struct Subject {
        const char* file;
        const char* title;
        std::vector<Cell> cells;
    };
    // Filling this table makes captions and functions; the rigs themselves are made in
    // makeSheet(), one subject at a time.
    const Subject subjects[] = {
        { "slots.png", "Slot looks and variations", slotCells() },
        { "hair.png", "Hair styles", hairCells() },
        { "eyes.png", "Eye symbols", eyeCells() },
        { "chest.png", "Chest icons", chestCells() },
        { "accessories.png", "Earrings, cheeks and tattoos",
            accessoryCells(AccessorySheet::earringsCheeksTattoos) },
        { "accessories-face.png", "Glasses, facial hair and headphones",
            accessoryCells(AccessorySheet::glassesBeardsHeadphones) },
        { "hands.png", "Hand shapes", handCells() },
        { "proportions.png", "Proportion levels", proportionCells() },
        { "scenes.png", "Scene families (kawaii plain, sticker and hybrid outlined)", sceneCells() },
    };

    int failures = 0;
    for (const auto& subject : subjects) {
        // Declared outside the inner block, so the sheet outlives the transaction: the block ends
        // the transaction first, and the finished layers are then rendered. The sheet and its rigs
        // are released before the next subject.
        Sheet sheet;
        {
            // Everything is placed at once; nothing on a sheet animates.
            kit::Transaction transaction;
            kit::Transaction::setDisableActions(true);
            sheet = makeSheet(subject.title, subject.cells);
        }
        auto path = directory / subject.file;
        auto written = kit::renderToPNG(*sheet.root, sheet.size, kScale, path);
        if (!written) {
            std::fprintf(stderr, "rig-sheet: %s: %s\n", path.c_str(), written.error().message.c_str());
            // A failed sheet is counted and the loop goes on, so the other sheets are still drawn.
            ++failures;
            continue;
        }
        std::printf("%s\n", path.c_str());
    }
    return failures == 0 ? 0 : 1;
}
